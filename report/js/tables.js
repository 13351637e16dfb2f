// The tables: a table from columns and rows, with a click on a row for the
// caller (to find the row's item on the map), long tables filled a chunk at
// a time once the page is ready.

// Columns that hold text; the others are figures, set to the right.
const TEXT_COLUMNS = new Set(['path', 'devIDNO', 'kind', 'start', 'end', 'firstDatetime', 'lastDatetime']);

// Table rows added after the page is drawn belong to the view that made
// them; a later view drops those not added yet, but for the tables that
// stay from view to view (data-lasting).
const laterRows = [];
let generation = 0;

// A new view begins: only the rows of the tables that stay from view to view
// are still to come. Returns the view's number.
function beginViewRows() {
  generation++;
  const lasting = laterRows.filter((later) => later.table.dataset.lasting);
  laterRows.splice(0, laterRows.length, ...lasting);
  return generation;
}

// The known columns in their order, then any others the data has; a column
// empty in every row is left out (a stop has no trip-only figures).
function columnsFor(rows, known, labels) {
  const present = new Set();
  for (const r of rows) for (const k of Object.keys(r)) if (r[k] !== null && r[k] !== undefined) present.add(k);
  const cols = [];
  for (const [k, label] of known) if (present.has(k)) cols.push([k, (labels && labels[k]) || label]);
  for (const k of present) if (k !== 'kind' || known.some((c) => c[0] === 'kind')) {
    if (!known.some((c) => c[0] === k)) cols.push([k, k]);
  }
  return cols;
}

// A long table shows its first rows at once and gets the rest in chunks
// once the page is ready, so that the map and charts come first; a day's
// tables are short enough to be complete when the page opens.
const WHOLE_TABLE_ROWS = 500, FIRST_ROWS = 200, CHUNK_ROWS = 400;

function fillTable(id, rows, cols, text, onClick, onRow, classOf) {
  const table = document.getElementById(id);
  const thead = table.tHead, tbody = table.tBodies[0];
  const hr = document.createElement('tr');
  const cellClass = classOf || ((k) => (TEXT_COLUMNS.has(k) ? '' : 'num'));
  for (const [k, label] of cols) {
    const th = el('th', cellClass(k) || null, label);
    th.dataset.col = k;
    th.title = k;
    hr.appendChild(th);
  }
  thead.appendChild(hr);
  const classes = cols.map(([k]) => cellClass(k));
  function addRows(from, to) {
    const frag = document.createDocumentFragment();
    for (let i = from; i < to; i++) {
      const tr = document.createElement('tr');
      const row = rows[i];
      for (let c = 0; c < cols.length; c++) {
        const td = document.createElement('td');
        if (classes[c]) td.className = classes[c];
        td.textContent = text(row, cols[c][0]);
        tr.appendChild(td);
      }
      if (onClick) tr.tabIndex = 0;
      if (onRow) onRow(i, tr);
      frag.appendChild(tr);
    }
    tbody.appendChild(frag);
  }
  const first = rows.length <= WHOLE_TABLE_ROWS ? rows.length : FIRST_ROWS;
  addRows(0, first);
  const mine = generation;
  for (let i = first; i < rows.length; i += CHUNK_ROWS) {
    const from = i, to = Math.min(rows.length, i + CHUNK_ROWS);
    laterRows.push({ table, run() { if (mine === generation || table.dataset.lasting) addRows(from, to); } });
  }
  if (onClick) {
    // One listener for all rows, those added later too.
    const rowOf = (e) => {
      const tr = e.target.closest('tr');
      return tr && tr.parentNode === tbody ? tr : null;
    };
    tbody.addEventListener('click', (e) => { const tr = rowOf(e); if (tr) onClick(tr.sectionRowIndex, tr); });
    tbody.addEventListener('keydown', (e) => {
      const tr = rowOf(e);
      if (tr && e.key === 'Enter') onClick(tr.sectionRowIndex, tr);
    });
  }
  // A long table is laid out when it comes near the window, not before
  // the page is first drawn.
  if (rows.length > 300) table.closest('.panel').classList.add('long-table');
  if (rows.length === 0) {
    const tr = document.createElement('tr');
    const td = el('td', 'empty', 'None');
    td.colSpan = Math.max(1, cols.length);
    tr.appendChild(td);
    (table.tFoot || table.createTFoot()).appendChild(tr);
  }
}

// The rest of the long tables, a chunk per task, after the page is ready.
function addLaterRows() {
  const next = laterRows.shift();
  if (!next) return;
  next.run();
  whenIdle(addLaterRows);
}

function emptyTable(id) {
  const table = document.getElementById(id);
  if (!table) return;
  // Fresh sections: the old ones take their listeners with them.
  table.replaceChildren(document.createElement('thead'), document.createElement('tbody'));
  const panel = table.closest('.panel');
  if (panel) panel.classList.remove('long-table');
}

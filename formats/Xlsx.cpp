// -f xlsx: one workbook with the records and every table of the journey, a
// sheet each, every cell typed: times as Excel date-times, numbers as
// numbers with the table's decimals, device ids and paths as text.
//
// Written with libxlsxwriter in its constant-memory mode: each sheet's rows
// go to a temporary file of its own as they come, so one pass over the
// records feeds every sheet and memory stays bounded. The tables' rows are
// held in temporary files of their own until the records' sheets are done,
// because the sheets' order is the order they are added in, and how many
// "Records" sheets there are is known only at the end. The workbook itself
// is made in the system's temporary folder and then copied into the output.

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "formats/ItemText.h"
#include "formats/RecordWriter.h"
#include "formats/Text.h"
#include "journey/Instant.h"
#include "track/CellText.h"
#include "track/Utf8.h"

namespace formats {

namespace {

// Excel's rows on a sheet, the heading's among them. Rows past the last go on
// in a sheet of the same name with a number: "Records 2", "Records 3", ...
constexpr lxw_row_t kSheetRows = 1'048'576;

// Days from Excel's day 0 (1899-12-30, as Excel counts past its 1900 leap
// year mistake) to 1970-01-01.
constexpr double kExcelDaysTo1970 = 25569;

// The workbook's creation time when no record has a real date and time:
// 2000-01-01 00:00:00, the tracker clock's first possible second.
constexpr std::time_t kNoTimeCreated = 946'684'800;

// The code a failure is told by, as OutputBuffer keeps it.
unsigned long LastErrorCode() noexcept {
#ifdef _WIN32
    const DWORD error = GetLastError();
    return error != 0 ? error : ERROR_WRITE_FAULT;
#else
    return errno != 0 ? static_cast<unsigned long>(errno) : static_cast<unsigned long>(EIO);
#endif
}

// How wide a text shows, in widths of a digit: East Asian characters take two.
std::size_t ShownWidth(std::string_view utf8) noexcept {
    std::size_t width = 0;
    while (!utf8.empty()) {
        const track::Utf8Sequence sequence = track::DecodeUtf8(utf8);
        width += sequence.valid && sequence.code >= 0x1100 ? 2 : 1;
        utf8.remove_prefix(std::min(sequence.length, utf8.size()));
    }
    return width;
}

// The table's text of a date and time, "2019-12-25 08:30:05", or of a date,
// "2019-12-25", as an Excel serial date; nothing when the text is neither or
// names no real instant (it then stays text, as in CSV).
std::optional<double> ExcelTime(std::string_view text) noexcept {
    if (text.size() != 19 && text.size() != 10) {
        return std::nullopt;
    }
    const auto field = [&](std::size_t at, std::size_t count, int& value) {
        value = 0;
        for (std::size_t i = at; i < at + count; ++i) {
            if (text[i] < '0' || text[i] > '9') {
                return false;
            }
            value = value * 10 + (text[i] - '0');
        }
        return true;
    };
    journey::DateTime time;
    if (!field(0, 4, time.year) || text[4] != '-' || !field(5, 2, time.month) || text[7] != '-' ||
        !field(8, 2, time.day)) {
        return std::nullopt;
    }
    if (text.size() == 19 && (text[10] != ' ' || !field(11, 2, time.hour) || text[13] != ':' ||
                              !field(14, 2, time.minute) || text[16] != ':' || !field(17, 2, time.second))) {
        return std::nullopt;
    }
    if (!journey::IsRealDateTime(time)) {
        return std::nullopt;
    }
    const auto days = static_cast<double>(journey::DaysFromCivil(time.year, time.month, time.day));
    return days + kExcelDaysTo1970 + (time.hour * 3600 + time.minute * 60 + time.second) / 86400.0;
}

// A cell's text as a number: the value and how many decimals the text has.
struct Number {
    double value = 0;
    int decimals = 0;
};

std::optional<Number> NumberOf(std::string_view text) noexcept {
    Number number;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number.value, std::chars_format::fixed);
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    if (const auto point = text.find('.'); point != std::string_view::npos) {
        number.decimals = static_cast<int>(text.size() - point - 1);
    }
    return number;
}

// The system's temporary folder, as UTF-8; empty when there is none.
std::string TemporaryFolder() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) {
        return {};
    }
    return track::ToUtf8(folder.native());
}

// A new, empty file of a name of its own in `folder`, removed when this
// ends; empty path when none could be made.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& folder) {
        if (folder.empty()) {
            return;
        }
#ifdef _WIN32
        const std::wstring wideFolder = std::filesystem::path(std::u8string(folder.begin(), folder.end())).native();
        wchar_t name[MAX_PATH];
        if (GetTempFileNameW(wideFolder.c_str(), L"gvx", 0, name) != 0) {
            path_ = name;
        }
#else
        std::string name = folder + "/gorvane-XXXXXX";
        const int file = mkstemp(name.data());
        if (file >= 0) {
            close(file);
            path_ = std::move(name);
        }
#endif
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!path_.empty()) {
#ifdef _WIN32
            DeleteFileW(path_.c_str());
#else
            std::remove(path_.c_str());
#endif
        }
    }

    bool Made() const noexcept { return !path_.empty(); }
    std::string Utf8() const { return track::ToUtf8(path_); }

    std::FILE* OpenForReading() const {
#ifdef _WIN32
        return _wfopen(path_.c_str(), L"rb");
#else
        return std::fopen(path_.c_str(), "rb");
#endif
    }

private:
    track::Text path_;
};

struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// The rows of one table, kept in a temporary file until their sheet is
// written: each row its count of cells, then each cell's length and bytes.
class Spool final : public RowSink {
public:
    explicit Spool(std::string& folder) : file_(lxw_tmpfile(folder.empty() ? nullptr : folder.data())) {}

    bool Made() const noexcept { return file_ != nullptr; }
    bool Failed() const noexcept { return failed_; }

    void Row(const journey::Cells& cells) override {
        if (!file_) {
            return;
        }
        Put(static_cast<std::uint32_t>(cells.size()));
        for (const std::string& cell : cells) {
            Put(static_cast<std::uint32_t>(cell.size()));
            failed_ = failed_ || std::fwrite(cell.data(), 1, cell.size(), file_.get()) != cell.size();
        }
    }

    // Hands each row to `row`, in the order they came; false when they could
    // not all be read back.
    template <class Take>
    bool Replay(Take&& row) {
        if (!file_ || failed_ || std::fflush(file_.get()) != 0 || std::fseek(file_.get(), 0, SEEK_SET) != 0) {
            return false;
        }
        journey::Cells cells;
        std::uint32_t count = 0;
        while (Get(count)) {
            cells.resize(count);
            for (std::string& cell : cells) {
                std::uint32_t size = 0;
                if (!Get(size)) {
                    return false;
                }
                cell.resize(size);
                if (std::fread(cell.data(), 1, size, file_.get()) != size) {
                    return false;
                }
            }
            row(cells);
        }
        return std::feof(file_.get()) != 0;
    }

private:
    void Put(std::uint32_t value) {
        failed_ = failed_ || std::fwrite(&value, sizeof value, 1, file_.get()) != 1;
    }
    bool Get(std::uint32_t& value) { return std::fread(&value, sizeof value, 1, file_.get()) == 1; }

    FileHandle file_;
    bool failed_ = false;
};

// The cell formats of the workbook, made once.
struct Formats {
    lxw_format* heading = nullptr;
    lxw_format* dateTime = nullptr;   // yyyy-mm-dd hh:mm:ss
    lxw_format* date = nullptr;       // yyyy-mm-dd
    lxw_format* seconds = nullptr;    // 190 s, still a number
    std::array<lxw_format*, 7> decimals{};   // 0, 0.0, ... 0.000000

    explicit Formats(lxw_workbook* book) {
        heading = workbook_add_format(book);
        format_set_bold(heading);
        dateTime = workbook_add_format(book);
        format_set_num_format(dateTime, "yyyy-mm-dd hh:mm:ss");
        date = workbook_add_format(book);
        format_set_num_format(date, "yyyy-mm-dd");
        seconds = workbook_add_format(book);
        format_set_num_format(seconds, "0\" s\"");
        std::string pattern = "0";
        for (std::size_t i = 0; i < decimals.size(); ++i) {
            decimals[i] = workbook_add_format(book);
            format_set_num_format(decimals[i], pattern.c_str());
            pattern += i == 0 ? ".0" : "0";
        }
    }

    lxw_format* Decimals(int count) const noexcept {
        return decimals[static_cast<std::size_t>(std::clamp(count, 0, static_cast<int>(decimals.size()) - 1))];
    }
};

// One table's sheets: the first by the table's name, and when its rows
// overflow one, more with a number after the name. Each has the heading row
// in bold, kept in view, an autofilter over the columns and widths that fit.
class Sheets {
public:
    Sheets(lxw_workbook* book, const Formats& formats, std::string name, std::vector<std::string_view> headings)
        : book_(book), formats_(formats), name_(std::move(name)), headings_(std::move(headings)) {}

    // The sheet and row of the next row; null when no sheet could be added.
    lxw_worksheet* NextRow(lxw_row_t& row) {
        if (sheet_ == nullptr || row_ + 1 == kSheetRows) {
            if (sheet_ != nullptr) {
                Finish();
            }
            if (!Open()) {
                return nullptr;
            }
        }
        row = ++row_;
        return sheet_;
    }

    void Measure(std::size_t column, std::size_t width) noexcept { widths_[column] = std::max(widths_[column], width); }

    // Done with the current sheet. A table without rows still has its
    // sheet, with the heading alone.
    void Finish() {
        if (sheet_ == nullptr && (count_ != 0 || !Open())) {
            return;
        }
        const auto last = static_cast<lxw_col_t>(headings_.size() - 1);
        for (std::size_t column = 0; column < widths_.size(); ++column) {
            // Room for the filter's button beside the heading, too.
            worksheet_set_column(sheet_, static_cast<lxw_col_t>(column), static_cast<lxw_col_t>(column),
                                 static_cast<double>(widths_[column]) + 3, nullptr);
        }
        worksheet_freeze_panes(sheet_, 1, 0);
        worksheet_autofilter(sheet_, 0, 0, row_, last);
        sheet_ = nullptr;
    }

private:
    // Adds the next sheet with its heading row.
    bool Open() {
        ++count_;
        const std::string name = count_ == 1 ? name_ : name_ + ' ' + std::to_string(count_);
        sheet_ = workbook_add_worksheet(book_, name.c_str());
        if (sheet_ == nullptr) {
            return false;
        }
        widths_.assign(headings_.size(), 0);
        for (std::size_t column = 0; column < headings_.size(); ++column) {
            const std::string heading(headings_[column]);
            worksheet_write_string(sheet_, 0, static_cast<lxw_col_t>(column), heading.c_str(), formats_.heading);
            Measure(column, heading.size());
        }
        row_ = 0;
        return true;
    }

    lxw_workbook* const book_;
    const Formats& formats_;
    const std::string name_;
    const std::vector<std::string_view> headings_;
    lxw_worksheet* sheet_ = nullptr;
    lxw_row_t row_ = 0;
    int count_ = 0;
    std::vector<std::size_t> widths_;
};

// The table's columns' headings.
template <std::size_t N>
std::vector<std::string_view> Headings(const std::array<std::string_view, N>& names) {
    return {names.begin(), names.end()};
}
template <std::size_t N>
std::vector<std::string_view> Headings(const std::array<journey::Column, N>& columns) {
    std::vector<std::string_view> names;
    for (const journey::Column& column : columns) {
        names.push_back(column.name);
    }
    return names;
}

// A table of the journey in the workbook: its rows as they come, then its
// sheet once the records' sheets are done.
struct Table {
    std::string name;
    std::vector<std::string_view> headings;
    std::vector<bool> text;   // the columns written as text, whatever they hold
    std::unique_ptr<Spool> rows;
    std::unique_ptr<RecordWriter> writer;
};

class XlsxWriter final : public RecordWriter {
public:
    XlsxWriter(const WriterOptions& options, OutputBuffer& out, Notes& notes)
        : options_(options), out_(out), notes_(notes), folder_(TemporaryFolder()), workbookFile_(folder_) {}

    void Begin() override {
        lxw_workbook_options bookOptions{};
        bookOptions.constant_memory = LXW_TRUE;
        bookOptions.tmpdir = folder_.empty() ? nullptr : folder_.data();
        if (!folder_.empty() && workbookFile_.Made()) {
            book_.reset(workbook_new_opt(workbookFile_.Utf8().c_str(), &bookOptions));
        }
        if (!book_) {
            Fail("cannot create the workbook in the temporary folder");
            return;
        }
        formats_ = std::make_unique<Formats>(book_.get());
        records_ = std::make_unique<Sheets>(book_.get(), *formats_, "Records", Headings(kRecordColumns));
        // Path, device id and kind are the tables' texts; every other cell
        // is a time, a date or a number when it reads as one.
        const auto textNamed = [](const std::vector<std::string_view>& headings) {
            std::vector<bool> text;
            for (const std::string_view name : headings) {
                text.push_back(name == "path" || name == "devIDNO" || name == "kind" || name == "place");
            }
            return text;
        };
        const auto add = [&](std::string name, std::vector<std::string_view> headings, auto make) {
            Table& table = tables_.emplace_back();
            table.name = std::move(name);
            table.text = textNamed(headings);
            table.headings = std::move(headings);
            table.rows = std::make_unique<Spool>(folder_);
            table.writer = make(options_, out_, *table.rows);
        };
        add("Files", Headings(journey::kSummaryColumns), [](auto&... a) { return MakeSummaryWriter(a...); });
        add("Daily", Headings(journey::kDailyColumns), [](auto&... a) { return MakeDailyWriter(a...); });
        add("Trips", Headings(journey::kTripColumns), [](auto&... a) { return MakeTripsWriter(a...); });
        add("Fuel", Headings(journey::kFuelColumns), [](auto&... a) { return MakeFuelWriter(a...); });
        AddWatchTables(add);
        for (Table& table : tables_) {
            if (!table.rows->Made()) {
                Fail("cannot create a temporary file in the temporary folder");
                return;
            }
            table.writer->Begin();
        }
    }

    // Visits with the places, Speeding with a limit: the --visits and
    // --speeding tables of the same options.
    template <class Add>
    void AddWatchTables(Add& add) {
        for (const bool visits : {true, false}) {
            if (visits ? options_.places == nullptr : options_.watch.speedLimit == 0) {
                continue;
            }
            WriterOptions& options = watchOptions_.emplace_back(options_);
            options.watch.visits = visits;
            options.watch.speeding = !visits;
            add(visits ? "Visits" : "Speeding", visits ? Headings(journey::kVisitColumns) : Headings(journey::kSpeedingColumns),
                [&options](const WriterOptions&, OutputBuffer& out, RowSink& rows) {
                    return MakeVisitsWriter(options, out, rows);
                });
        }
    }

    void BeginFile(const journey::FileInfo& file) override {
        deviceId_ = track::ToUtf8(file.deviceId);
        deviceWidth_ = ShownWidth(deviceId_);
    }

    void Records(std::int32_t firstRow, std::span<const track::TrackRecord> records) override {
        if (failed_) {
            return;
        }
        std::int32_t number = firstRow;
        for (const track::TrackRecord& record : records) {
            WriteRecord(number++, record);
        }
    }

    bool EndFile(track::TextView) override { return true; }

    // The tables take each device's files together, as --daily, --trips,
    // --fuel and --summary do, while the Records sheets keep the order given.
    RecordWriter* JourneyTables() noexcept override { return &tablesWriter_; }

    void End() override {
        if (failed_) {
            return;
        }
        for (Table& table : tables_) {
            table.writer->End();
        }
        records_->Finish();
        for (Table& table : tables_) {
            WriteTable(table);
        }
        if (failed_) {
            return;
        }
        lxw_doc_properties properties{};
        properties.created = created_ != 0 ? created_ : kNoTimeCreated;
        workbook_set_properties(book_.get(), &properties);
        errno = 0;
#ifdef _WIN32
        SetLastError(0);
#endif
        const lxw_error closed = workbook_close(book_.release());
        if (closed != LXW_NO_ERROR) {
            Fail(lxw_strerror(closed));
            return;
        }
        CopyOut();
    }

private:
    // The files handed to every table's writer.
    class TablesWriter final : public RecordWriter {
    public:
        explicit TablesWriter(XlsxWriter& owner) : owner_(owner) {}
        void Begin() override {}
        void BeginFile(const journey::FileInfo& file) override {
            for (Table& table : owner_.tables_) {
                table.writer->BeginFile(file);
            }
        }
        void Records(std::int32_t firstRow, std::span<const track::TrackRecord> records) override {
            if (owner_.failed_) {
                return;
            }
            for (Table& table : owner_.tables_) {
                table.writer->Records(firstRow, records);
            }
        }
        bool EndFile(track::TextView path) override {
            bool same = true;
            for (Table& table : owner_.tables_) {
                same = table.writer->EndFile(path) && same;
            }
            return same;
        }
        void End() override {}
        bool FollowsJourneys() const noexcept override { return true; }

    private:
        XlsxWriter& owner_;
    };

    void WriteRecord(std::int32_t number, const track::TrackRecord& record) {
        lxw_row_t row = 0;
        lxw_worksheet* const sheet = records_->NextRow(row);
        if (sheet == nullptr) {
            Fail("cannot add a sheet to the workbook");
            return;
        }
        char text[track::kLongestRecordCells + track::kLongestRowNumber];
        const auto measure = [&](lxw_col_t column, const char* end) {
            records_->Measure(column, static_cast<std::size_t>(end - text));
        };
        worksheet_write_number(sheet, row, 0, number, formats_->Decimals(0));
        measure(0, track::PutRowNumber(text, number));
        worksheet_write_string(sheet, row, 1, deviceId_.c_str(), nullptr);
        records_->Measure(1, deviceWidth_);

        char* end = track::PutDateTime(text, record);
        measure(2, end);
        const journey::DateTime fields = journey::DateTimeOf(record);
        if (journey::IsRealDateTime(fields)) {
            const std::int64_t days = journey::DaysFromCivil(fields.year, fields.month, fields.day);
            const int seconds = fields.hour * 3600 + fields.minute * 60 + fields.second;
            worksheet_write_number(sheet, row, 2, static_cast<double>(days) + kExcelDaysTo1970 + seconds / 86400.0,
                                   formats_->dateTime);
            created_ = std::max(created_, static_cast<std::time_t>(days * 86400 + seconds));
        } else {
            *end = '\0';
            worksheet_write_string(sheet, row, 2, text, nullptr);
        }
        worksheet_write_number(sheet, row, 3, record.lat() / 1e6, formats_->Decimals(6));
        measure(3, track::PutLatitude(text, record));
        worksheet_write_number(sheet, row, 4, record.lng() / 1e6, formats_->Decimals(6));
        measure(4, track::PutLongitude(text, record));
        worksheet_write_number(sheet, row, 5, record.speed() / 10.0, formats_->Decimals(1));
        measure(5, track::PutSpeed(text, record));
        worksheet_write_number(sheet, row, 6, record.mileage() / 1000.0, formats_->Decimals(3));
        measure(6, track::PutMileage(text, record));
        worksheet_write_number(sheet, row, 7, record.fuel() / 100.0, formats_->Decimals(2));
        measure(7, track::PutFuel(text, record));
        worksheet_write_number(sheet, row, 8, record.parkingTime(), formats_->seconds);
        measure(8, track::PutParkingTime(text, record));
    }

    void WriteTable(Table& table) {
        Sheets sheets(book_.get(), *formats_, table.name, table.headings);
        std::string text;
        const bool whole = table.rows->Replay([&](const journey::Cells& cells) {
            lxw_row_t row = 0;
            lxw_worksheet* const sheet = sheets.NextRow(row);
            if (sheet == nullptr) {
                return;
            }
            for (std::size_t i = 0; i < cells.size() && i < table.headings.size(); ++i) {
                const std::string& cell = cells[i];
                const auto column = static_cast<lxw_col_t>(i);
                if (cell.empty()) {
                    continue;
                }
                sheets.Measure(i, ShownWidth(cell));
                if (!table.text[i]) {
                    if (const auto time = ExcelTime(cell)) {
                        worksheet_write_number(sheet, row, column, *time,
                                               cell.size() == 10 ? formats_->date : formats_->dateTime);
                        continue;
                    }
                    if (const auto number = NumberOf(cell)) {
                        worksheet_write_number(sheet, row, column, number->value, formats_->Decimals(number->decimals));
                        continue;
                    }
                }
                worksheet_write_string(sheet, row, column, cell.c_str(), nullptr);
            }
        });
        sheets.Finish();
        if (!whole) {
            Fail("cannot read back a temporary file");
        }
    }

    // The finished workbook, from its temporary file into the output.
    void CopyOut() {
        const FileHandle file(workbookFile_.OpenForReading());
        if (!file) {
            out_.Fail(LastErrorCode());
            return;
        }
        std::vector<char> block(OutputBuffer::kCapacity);
        for (;;) {
            const std::size_t size = std::fread(block.data(), 1, block.size(), file.get());
            out_.PutWhole(std::string_view(block.data(), size));
            if (size < block.size()) {
                break;
            }
        }
        if (std::ferror(file.get()) != 0) {
            out_.Fail(LastErrorCode());
        }
    }

    // The workbook cannot be made: a note says why, and the output fails.
    void Fail(std::string_view why) {
        if (failed_) {
            return;
        }
        const unsigned long code = LastErrorCode();
        failed_ = true;
        std::string line = "xlsx: ";
        line += why;
        notes_.Note(track::Text(line.begin(), line.end()));
        out_.Fail(code);
    }

    struct BookCloser {
        void operator()(lxw_workbook* book) const noexcept { lxw_workbook_free(book); }
    };

    const WriterOptions options_;
    std::deque<WriterOptions> watchOptions_;   // of the Visits and Speeding tables
    OutputBuffer& out_;
    Notes& notes_;
    std::string folder_;   // the system's temporary folder, UTF-8
    TemporaryFile workbookFile_;
    std::unique_ptr<lxw_workbook, BookCloser> book_;
    std::unique_ptr<Formats> formats_;
    std::unique_ptr<Sheets> records_;
    std::vector<Table> tables_;
    TablesWriter tablesWriter_{*this};
    std::string deviceId_;   // the current file's
    std::size_t deviceWidth_ = 0;
    std::time_t created_ = 0;   // the latest real date and time of a record, read as UTC
    bool failed_ = false;
};

}  // namespace

std::unique_ptr<RecordWriter> MakeXlsxWriter(const WriterOptions& options, OutputBuffer& out, Notes& notes) {
    return std::make_unique<XlsxWriter>(options, out, notes);
}

}  // namespace formats

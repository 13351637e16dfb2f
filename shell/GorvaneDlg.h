#pragma once
// The main window: the record table and the open button.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "resource.h"
#include "track/RecordTable.h"
#include "win/Cursor.h"
#include "Outputs.h"
#include "win/Dialog.h"
#include "win/FileStamp.h"
#include "win/ListView.h"

class CGorvaneDlg : public win::Dialog, public track::RecordTable {
public:
    static constexpr UINT IDD = IDD_MAIN_DIALOG;

    explicit CGorvaneDlg(HWND parent = nullptr) noexcept;

    // The table the loader fills.
    std::int32_t GetRowCount() override;
    void AppendRow(const track::TrackRow& row) override;
    void ShowMessage(const track::Text& text) override;

protected:
    void DoDataExchange(win::DataExchange& dx) override;
    BOOL OnInitDialog() override;

    static const win::MessageMap& ClassMessageMap() noexcept;
    const win::MessageMap& GetMessageMap() const noexcept override { return ClassMessageMap(); }

private:
    void InitListColumns();

    void OnSysCommand(UINT id, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnBnClickedOpen();
    void OnDropFiles(HDROP drop);
    void OnLvnKeydownRecordList(const NMLVKEYDOWN& key);
    void OnContextMenu(HWND target, POINT at);

    // Loads the files one after the other, with the wait cursor up and the
    // list's drawing suspended until the last row is in.
    void LoadFiles(const std::vector<std::wstring>& paths);
    // Puts the selected rows on the clipboard, under the headings.
    void CopySelectedRows();
    void SelectAllRows();
    // The record table's context menu's commands that write what the files
    // loaded hold: into a file the user chooses, or into a page that the
    // default browser shows.
    void SaveAs();
    void ShowOnMap();

    // Where a context menu asked for from the keyboard opens: under the
    // focused row when it is in view, else at the list's top left.
    POINT KeyboardMenuPoint() const;
    // The loaded files' paths in load order, once for each time a file was loaded.
    std::vector<std::wstring> LoadedPaths() const;
    // Reads the loaded files again into `output` in `file`, with the wait
    // cursor up. A file that is no longer as it was loaded, or a `file` that
    // is one of them, stops it before anything is written; every failure is
    // a message. Returns whether the file was written.
    bool WriteLoadedFiles(Output output, const std::wstring& file);
    // A message of the program's own, naming a file; then the system's words
    // for `error`, and the writers' notes, if any.
    void ShowFileMessage(UINT text, const std::wstring& path, DWORD error = 0,
                         const std::vector<std::wstring>& notes = {});

    // A file whose rows the table shows, as it was when they were read: a
    // file that is no longer so (another size or last-write time, or gone)
    // would write something other than the rows on screen. Nothing of its
    // bytes is kept.
    struct LoadedFile {
        std::wstring path;
        std::optional<win::FileStamp> stamp;  // none: it could not be told, and counts as changed
    };

    HICON m_hIcon;
    win::ListView m_list;
    const win::WaitCursor* m_waitCursor = nullptr;  // while files load
    std::vector<LoadedFile> m_loaded;                // in load order
};

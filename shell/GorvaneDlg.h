#pragma once
// The main window: the record table and the open button.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "resource.h"
#include "track/RecordTable.h"
#include "win/Cursor.h"
#include "win/Dialog.h"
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

    // Loads the files one after the other, with the wait cursor up and the
    // list's drawing suspended until the last row is in.
    void LoadFiles(const std::vector<std::wstring>& paths);
    // Puts the selected rows on the clipboard, under the headings.
    void CopySelectedRows();

    HICON m_hIcon;
    win::ListView m_list;
    const win::WaitCursor* m_waitCursor = nullptr;  // while files load
};

#pragma once
// What a list view shows, read back through its own messages as assistive tools read it.
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "util/platform/windows/WinText.h"

namespace quorvel::test {

inline int ListRows(HWND list) { return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); }

// The text of one cell; row 0 is the first row below the column headers.
inline std::string ListCellText(HWND list, int row, int column) {
    wchar_t buffer[512] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = 512;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return win::Narrow(buffer);
}

}  // namespace quorvel::test

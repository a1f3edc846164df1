#pragma once
// The common controls' text messages and structures in their two forms, beside the
// system's own (platform/win32/TextApi.h); ByFormOfControls picks one for the machine.

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include "platform/win32/TextApi.h"

namespace deck::ui {

struct AnsiControls : AnsiApi {
  using ComboExItem = COMBOBOXEXITEMA;
  using TreeInsert = TVINSERTSTRUCTA;
  using TreeItem = TVITEMA;
  using ListColumn = LVCOLUMNA;
  using ListItem = LVITEMA;
  using ToolInfo = TTTOOLINFOA;
  static constexpr UINT kComboExInsert = CBEM_INSERTITEMA, kTreeInsert = TVM_INSERTITEMA,
                        kTreeGet = TVM_GETITEMA, kListInsertColumn = LVM_INSERTCOLUMNA,
                        kListInsert = LVM_INSERTITEMA, kListSetText = LVM_SETITEMTEXTA,
                        kListStringWidth = LVM_GETSTRINGWIDTHA, kAddTool = TTM_ADDTOOLA;
  static inline const auto kTextCallback = LPSTR_TEXTCALLBACKA;
};

struct WideControls : WideApi {
  using ComboExItem = COMBOBOXEXITEMW;
  using TreeInsert = TVINSERTSTRUCTW;
  using TreeItem = TVITEMW;
  using ListColumn = LVCOLUMNW;
  using ListItem = LVITEMW;
  using ToolInfo = TTTOOLINFOW;
  static constexpr UINT kComboExInsert = CBEM_INSERTITEMW, kTreeInsert = TVM_INSERTITEMW,
                        kTreeGet = TVM_GETITEMW, kListInsertColumn = LVM_INSERTCOLUMNW,
                        kListInsert = LVM_INSERTITEMW, kListSetText = LVM_SETITEMTEXTW,
                        kListStringWidth = LVM_GETSTRINGWIDTHW, kAddTool = TTM_ADDTOOLW;
  static inline const auto kTextCallback = LPSTR_TEXTCALLBACKW;
};

template <typename Fn>
decltype(auto) ByFormOfControls(Fn&& fn) {
  return ByForm<AnsiControls, WideControls>(static_cast<Fn&&>(fn));
}

}  // namespace deck::ui

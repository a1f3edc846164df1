// The program's strings come out the same through the ANSI route of Windows 95/98 as
// through the wide one.
#include <gtest/gtest.h>

#include "platform/win32/SystemTextForm.h"
#include "resources/resource.h"
#include "ui/win32/MessageBox.h"

namespace deck {
namespace {

TEST(LoadText, AnsiRouteGivesTheSameTexts) {
  for (UINT id : {IDS_SYSMENU_ABOUT, IDS_CAPTION, IDS_SYSMENU_HELP}) {
    std::wstring wide = ui::LoadText(id);
    ASSERT_FALSE(wide.empty()) << id;
    ScopedTextForm ansi(TextForm::Ansi);
    EXPECT_EQ(ui::LoadText(id), wide) << id;
  }
}

}  // namespace
}  // namespace deck

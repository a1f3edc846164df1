// The templates of the title, play-order and CD-TEXT dialogs as the resource holds them:
// sizes and places in dialog units, texts, font and the three-dimensional look.
#include <gtest/gtest.h>
#include <windows.h>

#include "resources/resource.h"
#include "wine/DialogHarness.h"

namespace deck {
namespace {

struct Place {
  int id;
  short x, y, cx, cy;
  const wchar_t* text;  // nullptr: not checked
};
struct Design {
  int templateId;
  const wchar_t* caption;
  short cx, cy;
  std::vector<Place> places;
};

TEST(DialogTemplates, AsDesigned) {
  const Design designs[] = {
      {IDD_TRACK_LIST, L"ﾄﾗｯｸﾘｽﾄの作成", 235, 213,
       {{IDOK, 53, 197, 50, 14, L"OK"},
        {IDCANCEL, 131, 197, 50, 14, L"ｷｬﾝｾﾙ"},
        {IDC_TL_ALBUM_GROUP, 4, 5, 225, 54, L"アルバム情報"},
        {IDC_TL_TITLE_LABEL, 12, 19, 40, 12, L"タイトル(&T)"},
        {IDC_TL_ARTIST_LABEL, 12, 38, 51, 12, L"アーティスト(&A)"},
        {IDC_TL_TITLE, 67, 19, 156, 12, nullptr},
        {IDC_TL_ARTIST, 67, 38, 156, 12, nullptr},
        {IDC_TL_TRACK_GROUP, 5, 65, 223, 127, L"トラック情報(&R)"},
        {IDC_TL_LIST, 10, 79, 210, 86, nullptr},
        {IDC_TL_CDTEXT, 15, 171, 103, 16, L"&CD-TEXTデータの読み込み"},
        {IDC_TL_EDIT, 177, 171, 46, 16, L"編集(&E)"}}},
      {IDD_TRACK_INFO, L"ﾄﾗｯｸ情報の編集", 217, 77,
       {{IDC_TI_GROUP, 4, 1, 209, 53, L"トラック情報"},
        {IDC_TI_TITLE_LABEL, 8, 16, 37, 11, L"タイトル(&T)"},
        {IDC_TI_TITLE, 64, 16, 140, 12, nullptr},
        {IDC_TI_ARTIST_LABEL, 8, 36, 50, 12, L"アーティスト(&A)"},
        {IDC_TI_ARTIST, 64, 36, 140, 12, nullptr},
        {IDOK, 66, 60, 38, 14, L"OK"},
        {IDCANCEL, 112, 60, 38, 14, L"ｷｬﾝｾﾙ"}}},
      {IDD_PLAY_ORDER, L"再生曲順編集", 283, 209,
       {{IDOK, 84, 189, 52, 16, L"OK"},
        {IDCANCEL, 144, 189, 52, 16, L"ｷｬﾝｾﾙ"},
        {IDC_PO_DISC_GROUP, 5, 8, 131, 173, L"ディスクのオーディオトラック(&S)"},
        {IDC_PO_DISC_TRACKS, 9, 18, 123, 107, nullptr},
        {IDC_PO_ADD, 31, 129, 80, 17, L"追加 (&A)>>"},
        {IDC_PO_DISC_COUNT, 14, 151, 77, 8, L"ﾄﾗｯｸ数："},
        {IDC_PO_DISC_TIME, 14, 165, 77, 8, L"ﾄｰﾀﾙ時間："},
        {IDC_PO_PROGRAM_GROUP, 144, 8, 131, 173, L"再生リスト(&P)"},
        {IDC_PO_PROGRAM, 148, 18, 123, 107, nullptr},
        {IDC_PO_DELETE, 149, 129, 41, 17, L"削除(&D)"},
        {IDC_PO_CLEAR, 195, 129, 36, 17, L"クリア(&C)"},
        {IDC_PO_UP, 235, 129, 36, 17, L"上へ(&U)"},
        {IDC_PO_DOWN, 235, 150, 36, 17, L"下へ(&O)"},
        {IDC_PO_PROGRAM_COUNT, 149, 151, 77, 8, L"ﾄﾗｯｸ数"},
        {IDC_PO_PROGRAM_TIME, 150, 165, 77, 8, L"ﾄｰﾀﾙ時間"}}},
      {IDD_CDTEXT, L"CD-TEXT 情報", 237, 193,
       {{IDOK, 181, 176, 50, 14, L"閉じる"},
        {IDC_CDT_BLOCK_GROUP, 1, 3, 73, 32, L"言語の選択(&L)"},
        {IDC_CDT_BLOCK, 14, 17, 46, 52, nullptr},
        {IDC_CDT_TRACK_GROUP, 1, 43, 73, 128, L"トラックの選択(&T)"},
        {IDC_CDT_TRACKS, 6, 58, 62, 105, nullptr},
        {IDC_CDT_TEXT_GROUP, 80, 3, 154, 167, L"テキストデータ"},
        {IDC_CDT_TEXT, 85, 15, 144, 149, nullptr}}},
      {IDD_OPTIONS, L"ｵﾌﾟｼｮﾝ設定", 246, 238, {}},
  };
  for (const Design& d : designs) {
    SCOPED_TRACE(d.templateId);
    const test::DialogTemplate t = test::ReadTemplate(d.templateId);
    EXPECT_EQ(t.caption, d.caption);
    EXPECT_EQ(t.cx, d.cx);
    EXPECT_EQ(t.cy, d.cy);
    EXPECT_EQ(t.font, L"ＭＳ Ｐゴシック");
    EXPECT_EQ(t.pointSize, 9);
    EXPECT_TRUE(t.style & DS_3DLOOK);
    EXPECT_TRUE(t.style & DS_MODALFRAME);
    for (const Place& p : d.places) {
      const test::TemplateItem* item = t.Find(p.id);
      ASSERT_NE(item, nullptr) << p.id;
      EXPECT_EQ((std::vector<int>{item->x, item->y, item->cx, item->cy}), (std::vector<int>{p.x, p.y, p.cx, p.cy}))
          << p.id;
      if (p.text) EXPECT_EQ(item->text, p.text) << p.id;
    }
  }
}

TEST(DialogTemplates, ControlKinds) {
  const test::DialogTemplate order = test::ReadTemplate(IDD_PLAY_ORDER);
  for (int id : {IDC_PO_DISC_TRACKS, IDC_PO_PROGRAM}) {
    const DWORD style = order.Find(id)->style;
    EXPECT_TRUE(style & LBS_EXTENDEDSEL) << id;
    EXPECT_TRUE(style & LBS_NOTIFY) << id;
    EXPECT_FALSE(style & LBS_SORT) << id;
    EXPECT_TRUE(style & WS_VSCROLL) << id;
  }
  EXPECT_TRUE(order.Find(IDC_PO_DISC_TRACKS)->style & WS_HSCROLL);
  EXPECT_FALSE(order.Find(IDC_PO_PROGRAM)->style & WS_HSCROLL);
  for (int id : {IDC_PO_ADD, IDC_PO_DELETE, IDC_PO_CLEAR, IDC_PO_UP, IDC_PO_DOWN})
    EXPECT_TRUE(order.Find(id)->style & WS_DISABLED) << id;

  const test::DialogTemplate list = test::ReadTemplate(IDD_TRACK_LIST);
  const DWORD lv = list.Find(IDC_TL_LIST)->style;
  EXPECT_EQ(lv & LVS_TYPEMASK, DWORD(LVS_REPORT));
  EXPECT_TRUE(lv & LVS_SINGLESEL);
  EXPECT_TRUE(lv & LVS_SHOWSELALWAYS);
  EXPECT_TRUE(lv & LVS_NOSORTHEADER);
  EXPECT_EQ(list.Find(IDOK)->style & 0xF, DWORD(BS_DEFPUSHBUTTON));
  for (int id : {IDC_TL_TITLE, IDC_TL_ARTIST}) EXPECT_TRUE(list.Find(id)->style & ES_AUTOHSCROLL) << id;

  const test::DialogTemplate viewer = test::ReadTemplate(IDD_CDTEXT);
  EXPECT_EQ(viewer.Find(IDC_CDT_BLOCK)->style & 0x3, DWORD(CBS_DROPDOWNLIST));
  const DWORD text = viewer.Find(IDC_CDT_TEXT)->style;
  EXPECT_TRUE(text & ES_MULTILINE);
  EXPECT_TRUE(text & ES_READONLY);
  EXPECT_TRUE(text & WS_VSCROLL);
  EXPECT_FALSE(viewer.Find(IDC_CDT_TRACKS)->style & (LBS_EXTENDEDSEL | LBS_MULTIPLESEL | LBS_SORT));
}

}  // namespace
}  // namespace deck

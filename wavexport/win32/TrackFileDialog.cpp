#include "wavexport/win32/TrackFileDialog.h"

#include <commdlg.h>

#include "resources/resource.h"
#include "wavexport/win32/COrgFileDlg.h"
#include "wavexport/win32/DialogText.h"

namespace deck::wav {

bool RunTrackFileDialog(HWND owner, NameCode names, const std::string& folder, const std::string& initialName,
                        std::string& path) {
  COrgFileDlg dialog(LoadString932(IDS_DEST_OK));
  SaveFileRequest request;
  request.title = LoadString932(IDS_DEST_BROWSE_TITLE);
  // サウンドファイル(*.WAV)|*.WAV|全てのファイル(*.*)|*.*||
  request.filter =
      "\x83\x54\x83\x45\x83\x93\x83\x68\x83\x74\x83\x40\x83\x43\x83\x8b(*.WAV)|*.WAV|"
      "\x91\x53\x82\xc4\x82\xcc\x83\x74\x83\x40\x83\x43\x83\x8b(*.*)|*.*||";
  request.defaultExtension = "WAV";
  request.names = names;
  request.initialFolder = folder;
  request.initialName = initialName;
  request.flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  return dialog.RunSave(owner, request, path);
}

}  // namespace deck::wav

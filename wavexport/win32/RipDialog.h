#pragma once
// The track saving dialog: the disc's audio tracks with a check box each, their sizes and
// destination files, and the run of the reading worker with its progress and result.

#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "cdrom/CdEngine.h"
#include "discinfo/DiscInfo.h"
#include "platform/Roles.h"
#include "ui/win32/Dialog.h"
#include "ui/win32/ShownList.h"
#include "wavexport/RipRows.h"
#include "wavexport/RipThread.h"
#include "wavexport/RipWorker.h"
#include "wavexport/WavNaming.h"
#include "wavexport/win32/DestinationDialog.h"
#include "wavexport/win32/RipNoticeWindow.h"

namespace deck::wav {

class RipDialog : public ui::Dialog, private RipDestinationUi {
 public:
  // files is where the WAV files go; disc is the opener's copy of the disc.
  RipDialog(Roles<Files, Devices, Process> sys, CdEngine& engine, const DiscInfo& disc, ShellServices& shell = RealShell());
  ~RipDialog() override;

  INT_PTR Run(HWND parent);
  // Offset correction and secure reading for the runs (see RipReadSettings); without a
  // call, or with both off, the worker reads as it always has.
  void SetReadPlan(std::int32_t offset, bool secure) {
    planOffset_ = offset;
    planSecure_ = secure;
  }

  // The destination folder: set by the opener before Run, read back afterwards.
  std::string& folder() { return naming_.folder; }
  bool running() const { return running_; }
  const RipRows& rows() const { return rows_; }

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, int code, HWND control) override;
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, INT_PTR& result) override;

 private:
  // RipDestinationUi
  bool ChooseDestination(std::uint64_t requiredBytes, std::string& folder, std::string& baseName,
                         std::string& extension) override;
  bool ChooseFile(const std::string& folder, const std::string& initialName, std::string& path) override;
  bool AskChooseAgain() override;

  void FillList();
  void SetCheck(int row, CheckOp op);
  void ShowTotal();
  void ShowPath(int row);
  int CurrentRow() const;
  void MakeOnlyCurrent(int row);
  void SelectAll();
  void ClearAll();
  void EditFileName();
  void StartOrStop();
  void StartRun();
  void EnterState(bool running);
  void OnProgress();
  void OnEnd(std::uint32_t result);
  std::string SecureResult(std::uint32_t result, bool& damageRemains) const;
  std::wstring FailureLines(std::uint32_t result) const;
  bool RefuseWhileRunning();
  HWND List() const { return Item(IDC_LIST); }
  static constexpr int IDC_LIST = 1009;

  Roles<Files, Devices, Process> sys_;
  CdEngine& engine_;
  DiscInfo disc_;
  ShellServices& shell_;
  RipNaming naming_;
  RipRows rows_;
  ui::ShownListLabels labels_;
  bool maxSpeed_ = true;
  int lastShownTrack_ = -1;
  bool running_ = false;
  RipJobList jobs_;
  std::unique_ptr<RipThread> thread_;
  std::atomic<std::int32_t> cancel_{0};
  RipProgress progress_;
  RipFailure failure_;  // filled by the worker where a run fails, read after its end notice
  SecureReadTally tally_{progress_};
  std::unique_ptr<RipNoticeWindow> notices_;  // the worker's notices become messages of this dialog
  RipContext context_;
  std::int32_t planOffset_ = 0;
  bool planSecure_ = false;
  ReadPlan plan_;
  HIMAGELIST largeIcons_ = nullptr;
  HIMAGELIST smallIcons_ = nullptr;
};

}  // namespace deck::wav

#include "platform/win32/SystemTextForm.h"

#include <windows.h>

namespace deck {

namespace {
TextForm Ask() {
  OSVERSIONINFOA v{};
  v.dwOSVersionInfoSize = sizeof v;
  if (!::GetVersionExA(&v)) return TextForm::Ansi;
  return TextFormFor(VersionInfo{v.dwMajorVersion, v.dwMinorVersion, v.dwBuildNumber, v.dwPlatformId});
}
TextForm& Current() {
  static TextForm form = Ask();
  return form;
}
}  // namespace

TextForm SystemTextForm() { return Current(); }

ScopedTextForm::ScopedTextForm(TextForm form) : previous_(Current()) { Current() = form; }
ScopedTextForm::~ScopedTextForm() { Current() = previous_; }

}  // namespace deck

#pragma once
// Which form of the system's text functions (file names, registry, window texts) a machine
// takes. The NT family gets the wide functions, with code page 932 converted explicitly so
// Japanese is right on a system of any locale. Windows 95/98/Me implement only the ANSI
// ones (the wide names are mostly stubs there) and get the bytes as they are: on a
// Japanese system that is its own code page. Anything else gets ANSI, which every Win32
// system implements.

#include "platform/System.h"

namespace deck {

enum class TextForm { Ansi, Wide };

inline TextForm TextFormFor(const VersionInfo& v) {
  return v.platformId == win::kPlatformNt ? TextForm::Wide : TextForm::Ansi;
}

}  // namespace deck

#pragma once
// What a failed file call's error number stands for, in the causes a message to the user
// names. Errors of one cause count alike: 95/98 and network drives say a full disk as 39,
// a drive gone comes in several forms. Anything else is Other, for the system's own words.

#include <cstdint>

#include "platform/System.h"

namespace deck {

enum class FileFault {
  Other,
  DiskFull,
  AccessDenied,    // also a read-only file in the way
  WriteProtected,  // the medium
  NoFolder,
  InUse,           // another program holds the file
  BadName,         // a name the file system refuses
  NoDrive,         // the drive is gone or not ready
};

constexpr FileFault FileFaultOf(std::uint32_t error) {
  switch (error) {
    case win::kErrorDiskFull:
    case win::kErrorHandleDiskFull: return FileFault::DiskFull;
    case win::kErrorAccessDenied: return FileFault::AccessDenied;
    case win::kErrorWriteProtect: return FileFault::WriteProtected;
    case win::kErrorPathNotFound: return FileFault::NoFolder;
    case win::kErrorSharingViolation:
    case win::kErrorLockViolation: return FileFault::InUse;
    case 123:  // ERROR_INVALID_NAME
    case 161:  // ERROR_BAD_PATHNAME
    case 206:  // ERROR_FILENAME_EXCED_RANGE
      return FileFault::BadName;
    case 15:  // ERROR_INVALID_DRIVE
    case win::kErrorNotReady:
    case 55:  // ERROR_DEV_NOT_EXIST
    case win::kErrorNoMediaInDrive:
    case 1167:  // ERROR_DEVICE_NOT_CONNECTED
      return FileFault::NoDrive;
    default: return FileFault::Other;
  }
}

}  // namespace deck

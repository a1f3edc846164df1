#include "cdrom/ResultMapping.h"

#include "platform/System.h"

namespace deck {

CdResult MapScsiStatus(std::uint8_t status) {
  switch (status) {
    case 0x00: return CdSuccess;
    case 0x10: return CdFailed;
    case 0x20: return CdHardwareError;
    case 0x30: return CdBusy;
    case 0x31: return CdFailed;
    case 0x32: return CdNotReady;
    case 0x33: return CdMediumError;
    case 0x34: return CdHardwareError;
    case 0x35: return CdInvalidRequest;
    case 0x36: return CdMediaChanged;
    case 0x37: return CdMediumError;
    case 0x38: return CdMediumError;
    case 0x39: return CdFailed;
    case 0x81: return CdNotAvailable;
    default: return CdOtherError;
  }
}

int VendorLevel(std::uint16_t word) {
  switch (word) {
    case 0x00: return 0;
    case 0x01: return 1;
    case 0x03: return 2;
    case 0x04: return 2;
    case 0x05: return 3;
    case 0x06: return 0;
    case 0x81: return 4;
    case 0x82: return 5;
    case 0x83: return 6;
    case 0x84: return 7;
    case 0x85: return 8;
    case 0x86: return 8;
    case 0x87: return 7;
    case 0x88: return 7;
    case 0x8B: return 9;
    case 0x8C: return 11;
    case 0x8F: return 10;
    default: return kVendorLevelOther;
  }
}

CdResult MapVendorLevel(int level) {
  switch (level) {
    case 0: return CdSuccess;
    case 1: return CdNotAvailable;
    case 2: return CdFailed;
    case 3: return CdBusy;
    case 4: return CdUnitNotRecognised;
    case 5: return CdNotReady;
    case 6: return CdInvalidRequest;
    case 7: return CdMediumError;
    case 8: return CdHardwareError;
    case 9: return CdMediumError;
    case 10: return CdMediaChanged;
    case 11: return CdGeneralFailure;
    default: return CdOtherError;
  }
}

CdResult MapClassDriverError(std::uint32_t error) {
  switch (error) {
    case win::kErrorSuccess: return CdSuccess;
    case win::kErrorBusy: return CdBusy;
    case win::kErrorMediaChanged:
    case win::kErrorVerifyRequired: return CdMediaChanged;
    case win::kErrorBadLength: return CdFailed;
    case win::kErrorInvalidParameter:
    case win::kErrorInvalidFunction: return CdInvalidRequest;
    case win::kErrorNoMediaInDrive:
    case win::kErrorNotReady: return CdNotReady;
    case win::kErrorUnrecognizedMedia: return CdMediumError;
    case win::kErrorInsufficientBuffer:
    case win::kErrorNoSystemResources:
    case win::kErrorTimeout:
    case win::kErrorSemTimeout: return CdNotAvailable;
    case win::kErrorIoDevice: return CdHardwareError;
    default: return CdOtherError;
  }
}

}  // namespace deck

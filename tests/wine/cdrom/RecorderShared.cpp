// The recorder of the native engine tests, built here too.
#include "native/cdrom_engine/Recorder.cpp"

// The recorder of the native engine tests, built here too.
#include "native/cdrom/Recorder.cpp"

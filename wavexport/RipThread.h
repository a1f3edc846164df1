#pragma once
// The worker thread of one run. Made by the dialog for each run and kept after its thread
// has ended until the next run starts or the dialog goes; deleting it waits for the thread,
// which has ended by then (it ends right after posting the end notice).

#include <memory>

#include "wavexport/RipWorker.h"

namespace deck {

class RipThread {
 public:
  explicit RipThread(RipContext& context);
  ~RipThread();
  RipThread(const RipThread&) = delete;
  RipThread& operator=(const RipThread&) = delete;

  // Starts the thread body (RipThreadMain); false when the system gives no thread, in
  // which case nothing runs and no notice will come.
  bool Start();

 private:
  struct Impl;
  RipContext& context_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace deck

#include "ui/win32/Screen.h"

namespace deck::ui {

namespace {
MetricSource source = &::GetSystemMetrics;
}  // namespace

void SetMetricSource(MetricSource s) { source = s ? s : &::GetSystemMetrics; }

int Metric(int index) { return source(index); }

RECT VirtualScreen() {
  const int width = Metric(SM_CXVIRTUALSCREEN), height = Metric(SM_CYVIRTUALSCREEN);
  if (width <= 0 || height <= 0) return RECT{0, 0, Metric(SM_CXSCREEN), Metric(SM_CYSCREEN)};
  const int left = Metric(SM_XVIRTUALSCREEN), top = Metric(SM_YVIRTUALSCREEN);
  return RECT{left, top, left + width, top + height};
}

}  // namespace deck::ui

#pragma once
// The system's metrics as the window layer asks them, and the screen rectangle a saved
// window position is checked against.

#include <windows.h>

namespace deck::ui {

// GetSystemMetrics, replaceable so a test can answer as an older system does (Wine
// answers every metric on every version it reports). nullptr puts the system's back.
using MetricSource = int(WINAPI*)(int);
void SetMetricSource(MetricSource source);
int Metric(int index);

// The bounding rectangle of all monitors. Windows 95 and NT 4.0 know no virtual screen
// (their GetSystemMetrics answers 0 for it): there it is the primary screen.
RECT VirtualScreen();

}  // namespace deck::ui

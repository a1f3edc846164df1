#pragma once
// Which of the processor's wider instructions the checksums may use. Asked once; a
// processor or a system without them (a Pentium, Windows 95 and NT 4.0, which do not
// keep the vector registers across task switches) gets the plain paths.

namespace deck {

bool CpuHasClmul();  // carry-less multiply with SSE2
bool CpuHasAvx2();

// Tests run the plain paths on any processor with false; true restores the processor's.
void AllowCpuVectorPaths(bool allowed);

// The system's half of the answer: whether it saves the SSE registers of a thread.
bool SystemKeepsSseState();

}  // namespace deck

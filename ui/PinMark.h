#pragma once
// The mark on an output's Data box when the pin reads back other than it drives.
enum class PinMark { None, DrivenHighReadsLow, DrivenLowReadsHigh };

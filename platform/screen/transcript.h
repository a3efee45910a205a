// The transcript: one JSON line per event, kept in memory for tests and
// written to a sink (a file, or standard error) as it happens.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace screen {

void Record(const std::string& line);
// Empties the transcript; the sink stays (or none).
void ResetTranscript();
// Where lines go from now on; owned sinks are closed when replaced.
void SetTranscriptSink(FILE* sink, bool owned);
// Opens KORVEX_TRANSCRIPT when it names a file (else uses `fallback`, which
// may be null for no sink). False when the named file cannot be written.
bool OpenTranscriptFromEnvironment(FILE* fallback);

}  // namespace screen

#pragma once

#include <string>
#include <vector>

/// One thing a knowledge-file reader skipped, defaulted or could not read, for the log and for authors.
struct KnowledgeDiagnostic
{
    /// The file as its path was given to the loader.
    std::string file;
    /// 1-based line in the file; 0 when no line is known.
    int line = 0;
    /// The record concerned, e.g. `Element "mug", Locations`; empty for the file as a whole.
    std::string where;
    /// What happened and why, e.g. "Measure is missing; location skipped".
    std::string message;
    /// True when the file could not be read at all (cannot be opened or is not well-formed XML).
    bool fileUnreadable = false;
};

/// One plain line: `FILE:LINE: WHERE: MESSAGE` (line and where left out when unknown).
std::string formatDiagnostic(const KnowledgeDiagnostic& diagnostic);

/// True when one of the diagnostics says a file could not be read at all.
bool anyFileUnreadable(const std::vector<KnowledgeDiagnostic>& diagnostics);

/// A text for a message: quoted, and shortened when long (60 characters and "...") so a huge text cannot flood the
/// log.
std::string inQuotes(const std::string& text);

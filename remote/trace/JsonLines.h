#pragma once

// What the remote's two JSON Lines formats (traces and device recordings) read alike: blank and comment lines, a
// line's object and its time, whole numbers within bounds, and reading on until the first bad line, which is
// reported with its number while the lines before it are kept.

#include "remote/trace/TraceFormat.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

/// Throws the error of line `line` of `source`.
[[noreturn]] inline void failJsonLine(const std::string& source, int line, const std::string& message)
{
    throw TraceError(source, line, message);
}

/// Blank, or a comment (starts with `#` after blanks).
inline bool isBlankOrCommentLine(const std::string& text)
{
    for (char c : text)
    {
        if (c == ' ' || c == '\t' || c == '\r')
            continue;
        return c == '#';
    }
    return true;
}

/// A finite number; `what` names it in the message.
inline double finiteJsonNumber(const nlohmann::json& value, const std::string& what, const std::string& source,
                               int line)
{
    if (!value.is_number())
        failJsonLine(source, line, what + " must be a number");
    const double d = value.get<double>();
    if (!std::isfinite(d))
        failJsonLine(source, line, what + " must be finite");
    return d;
}

/// A whole number within `low`..`high`; `what` names it in the message.
inline long long jsonIntegerIn(const nlohmann::json& value, long long low, long long high, const std::string& what,
                               const std::string& source, int line)
{
    if (!value.is_number_integer())
        failJsonLine(source, line, what + " must be an integer");
    const long long v = value.is_number_unsigned()
                            ? static_cast<long long>(std::min<std::uint64_t>(value.get<std::uint64_t>(), 1ull << 62))
                            : value.get<long long>();
    if (v < low || v > high)
        failJsonLine(source, line, what + " must lie within " + std::to_string(low) + ".." + std::to_string(high));
    return v;
}

/// The line's JSON object: valid JSON, an object, and not the header (`headerKey`) a second time.
inline nlohmann::json jsonLineObject(const std::string& text, int line, const std::string& source,
                                     const char* headerKey)
{
    nlohmann::json object;
    try
    {
        object = nlohmann::json::parse(text);
    }
    catch (const nlohmann::json::exception& error)
    {
        // nlohmann's message starts with its own "[json.exception...]" tag; keep the useful part.
        std::string what = error.what();
        const std::size_t colon = what.find("parse error");
        failJsonLine(source, line, "not valid JSON: " + (colon == std::string::npos ? what : what.substr(colon)));
    }
    if (!object.is_object())
        failJsonLine(source, line, "expected a JSON object");
    if (object.contains(headerKey))
        failJsonLine(source, line, "a second header line");
    return object;
}

/// The line's time "t": present, finite, not negative and not before `previousT` (negative: the first line).
inline double jsonLineTime(const nlohmann::json& object, int line, double previousT, const std::string& source)
{
    if (!object.contains("t"))
        failJsonLine(source, line, "missing \"t\"");
    const double t = finiteJsonNumber(object["t"], "\"t\"", source, line);
    if (t < 0)
        failJsonLine(source, line, "\"t\" must not be negative");
    if (previousT >= 0 && t < previousT)
        failJsonLine(source, line,
                     "\"t\" goes back in time (" + nlohmann::json(t).dump() + " after " +
                         nlohmann::json(previousT).dump() + ")");
    return t;
}

/// Reads the lines after the header (`line`: the header's number) into `entries`, up to the first bad one, whose
/// error goes to `error`. `parse(text, line, previousT)` gives an entry (with its time `t`), nothing for a blank or
/// comment line, or throws TraceError.
template <typename Entry, typename Parse>
void readJsonLines(std::istream& in, int line, Parse parse, std::vector<Entry>& entries,
                   std::optional<TraceError>& error)
{
    std::string text;
    double previousT = -1;
    while (std::getline(in, text))
    {
        ++line;
        try
        {
            if (std::optional<Entry> entry = parse(text, line, previousT))
            {
                previousT = entry->t;
                entries.push_back(*entry);
            }
        }
        catch (const TraceError& bad)
        {
            error = bad;
            return;
        }
    }
}

#include "knowledge/KnowledgeDiagnostic.h"

std::string formatDiagnostic(const KnowledgeDiagnostic& diagnostic)
{
    std::string text = diagnostic.file;
    if (diagnostic.line > 0)
        text += ":" + std::to_string(diagnostic.line);
    text += ": ";
    if (!diagnostic.where.empty())
        text += diagnostic.where + ": ";
    text += diagnostic.message;
    return text;
}

std::string inQuotes(const std::string& text)
{
    const std::size_t limit = 60;
    if (text.size() <= limit)
        return "\"" + text + "\"";
    return "\"" + text.substr(0, limit) + "...\"";
}

bool anyFileUnreadable(const std::vector<KnowledgeDiagnostic>& diagnostics)
{
    for (const KnowledgeDiagnostic& diagnostic : diagnostics)
        if (diagnostic.fileUnreadable)
            return true;
    return false;
}

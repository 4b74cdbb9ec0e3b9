#include "tools/kb/KbCommands.h"

#include "knowledge/KnowledgeCheck.h"
#include "knowledge/KnowledgeDiagnostic.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace
{
const char* const kDefaultOntology = "Media/Untidy/OntolArmouryUpdated2.xml";
const char* const kDefaultCatalogue = "Media/Untidy/GeneralLibrarydata4.txt";
const char* const kDefaultMedia = "Media";

const char* const kCheckUsage =
    "usage: zelvane-kb check [--ontology FILE] [--catalogue FILE] [--media DIR]\n"
    "\n"
    "Loads the knowledge files as the program does and lists, one line each with file and line or record,\n"
    "everything an author should fix: unreadable or malformed files, skipped records and why, invalid actions,\n"
    "catalogue categories that match no element (or only by letter case, or only through a similar name),\n"
    "names used twice, meshes missing as DIR/Meshes/<mesh> and mass files missing as DIR/Untidy/<file>.\n"
    "\n"
    "  --ontology FILE   ontology XML (default Media/Untidy/OntolArmouryUpdated2.xml)\n"
    "  --catalogue FILE  object catalogue (default Media/Untidy/GeneralLibrarydata4.txt)\n"
    "  --media DIR       media folder (default Media)\n"
    "\n"
    "Exit status: 0 nothing to fix, 1 something to fix, 2 a file cannot be read at all.\n";

const char* const kDumpUsage =
    "usage: zelvane-kb dump --ontology FILE --catalogue FILE\n"
    "\n"
    "Loads both files (ontology first) as the program does and prints one JSON object:\n"
    "{\"console\": [lines the loader printed], \"ontology\": {\"rooms\", \"elements\"},\n"
    " \"catalogue\": {\"entryCount\", \"groups\"}}. Skipped records are listed on standard error.\n"
    "\n"
    "Exit status: 0 both files loaded, 2 a file cannot be read or parsed, or wrong arguments.\n";

struct Options
{
    std::map<std::string, std::string> values;
    bool help = false;
};

/// Accepts `--name VALUE`, `--name=VALUE` and `--help`/`-h`; anything else is an error written to `err`.
bool parseOptions(const std::vector<std::string>& args, const std::vector<std::string>& names, Options& options,
                  std::ostream& err)
{
    for (std::size_t i = 0; i < args.size(); ++i)
    {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h")
        {
            options.help = true;
            continue;
        }
        std::string name = arg;
        std::string value;
        bool hasValue = false;
        const std::size_t equals = arg.find('=');
        if (equals != std::string::npos)
        {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
            hasValue = true;
        }
        if (name.rfind("--", 0) != 0 || std::find(names.begin(), names.end(), name.substr(2)) == names.end())
        {
            err << "zelvane-kb: unknown argument '" << arg << "'\n";
            return false;
        }
        if (!hasValue)
        {
            if (i + 1 >= args.size())
            {
                err << "zelvane-kb: " << name << " needs a value\n";
                return false;
            }
            value = args[++i];
        }
        options.values[name.substr(2)] = value;
    }
    return true;
}

std::string optionOr(const Options& options, const std::string& name, const char* fallback)
{
    auto found = options.values.find(name);
    return found == options.values.end() ? fallback : found->second;
}

KbJson floatingToJson(double value)
{
    // JSON has no non-finite numbers; these are spelled out.
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-Infinity" : "Infinity";
    return value;
}

KbJson pairsToJson(const std::vector<AttributePair>& pairs)
{
    KbJson list = KbJson::array();
    for (const AttributePair& pair : pairs)
        list.push_back(KbJson::array({pair.first, pair.second}));
    return list;
}

KbJson measuresToJson(const std::vector<NamedMeasure>& measures)
{
    KbJson list = KbJson::array();
    for (const NamedMeasure& measure : measures)
        list.push_back(KbJson{{"name", measure.name}, {"measure", measure.measure}});
    return list;
}

void sortByLine(std::vector<KnowledgeDiagnostic>& diagnostics)
{
    std::stable_sort(diagnostics.begin(), diagnostics.end(),
                     [](const KnowledgeDiagnostic& a, const KnowledgeDiagnostic& b) { return a.line < b.line; });
}

void append(std::vector<KnowledgeDiagnostic>& to, const std::vector<KnowledgeDiagnostic>& from)
{
    to.insert(to.end(), from.begin(), from.end());
}
} // namespace

std::string kbUsage()
{
    return "usage: zelvane-kb <command> [options]\n"
           "\n"
           "Commands:\n"
           "  check      list what an author should fix in the knowledge files\n"
           "  dump       print the loaded knowledge base as JSON\n"
           "  massprops  compute a mass-properties file for a mesh\n"
           "\n"
           "'zelvane-kb <command> --help' describes a command.\n";
}

KbJson ontologyToJson(const Ontology& ontology)
{
    KbJson rooms = KbJson::array();
    for (const OntologyRoom& room : ontology.rooms)
    {
        KbJson functions = KbJson::array();
        for (const RoomFunction& function : room.functions)
        {
            KbJson actions = KbJson::array();
            for (const FunctionAction& action : function.actions)
                actions.push_back(KbJson{{"verb", static_cast<int>(action.verb)},
                                         {"subject", action.subject},
                                         {"cardinality", static_cast<int>(action.cardinality)},
                                         {"object", action.object},
                                         {"preposition", static_cast<int>(action.preposition)}});
            functions.push_back(KbJson{{"name", function.name}, {"actions", actions}});
        }
        rooms.push_back(KbJson{{"name", room.name}, {"items", room.items}, {"functions", functions}});
    }

    KbJson elements = KbJson::array();
    for (const auto& element : ontology.elements)
    {
        KbJson associations = KbJson::array();
        for (const ElementAssociation& association : element->associations)
            associations.push_back(KbJson{{"object", association.object},
                                          {"context", association.context},
                                          {"strength", association.strength},
                                          {"cardinality", association.cardinality},
                                          {"orientation", association.orientation},
                                          {"distance", association.distance},
                                          {"measure", association.measure}});
        KbJson classifications = KbJson::array();
        for (const ElementClassification& classification : element->classifications)
            classifications.push_back(KbJson{
                {"type", classification.type}, {"range", classification.range}, {"value", classification.value}});
        KbJson instances = KbJson::array();
        for (const ElementInstance& instance : element->instances)
            instances.push_back(
                KbJson{{"objectName", instance.objectName}, {"attributes", pairsToJson(instance.attributes)}});
        elements.push_back(KbJson{{"name", element->name},
                                  {"similar", element->similar},
                                  {"associations", associations},
                                  {"aliases", element->aliases},
                                  {"couldContain", element->couldContain},
                                  {"potentialContainers", measuresToJson(element->potentialContainers)},
                                  {"locations", measuresToJson(element->locations)},
                                  {"countPotential", element->countPotential},
                                  {"archetypeCountPotential", element->archetypeCountPotential},
                                  {"scaleFactor", element->scaleFactor},
                                  {"shapeType", element->shapeType},
                                  {"macroSymmetry", element->macroSymmetry},
                                  {"microSymmetry", element->microSymmetry},
                                  {"isPrimitive", element->isPrimitive},
                                  {"classificationCount", element->classificationCount},
                                  {"classifications", classifications},
                                  {"rangeLogSum", floatingToJson(element->rangeLogSum)},
                                  {"instances", instances}});
    }
    return KbJson{{"rooms", rooms}, {"elements", elements}};
}

KbJson catalogueToJson(const Catalogue& catalogue)
{
    KbJson groups = KbJson::array();
    for (const auto& group : catalogue.groups())
    {
        KbJson entries = KbJson::array();
        for (const auto& entry : group->entries)
            entries.push_back(KbJson{{"name", entry->name},
                                     {"category", entry->category},
                                     {"attributes", pairsToJson(entry->attributes)},
                                     {"mesh", entry->mesh},
                                     {"massFile", entry->massFile},
                                     {"code", entry->code},
                                     {"index", entry->index},
                                     {"scaleFlag", entry->scaleFlag},
                                     {"shapeType", entry->shapeType},
                                     {"macroSymmetry", entry->macroSymmetry},
                                     {"microSymmetry", entry->microSymmetry}});
        groups.push_back(KbJson{{"name", group->name}, {"entries", entries}});
    }
    return KbJson{{"entryCount", catalogue.entryCount}, {"groups", groups}};
}

int runCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    Options options;
    if (!parseOptions(args, {"ontology", "catalogue", "media"}, options, err))
    {
        err << kCheckUsage;
        return 2;
    }
    if (options.help)
    {
        out << kCheckUsage;
        return 0;
    }
    const std::string ontologyFile = optionOr(options, "ontology", kDefaultOntology);
    const std::string catalogueFile = optionOr(options, "catalogue", kDefaultCatalogue);
    const std::string mediaDir = optionOr(options, "media", kDefaultMedia);

    Ontology ontology;
    std::vector<KnowledgeDiagnostic> ontologyReport;
    const bool ontologyRead = loadOntology(ontologyFile, ontology, ontologyReport);
    Catalogue catalogue;
    CatalogueLoadLog log;
    log.printConsole = false;
    loadCatalogue(catalogueFile, catalogue, ontology, log);

    append(ontologyReport, checkOntology(ontology, ontologyFile));
    std::vector<KnowledgeDiagnostic> catalogueReport = log.diagnostics;
    append(catalogueReport, checkCatalogue(catalogue, ontology, log, catalogueFile, mediaDir, ontologyRead));
    sortByLine(catalogueReport);

    std::vector<KnowledgeDiagnostic> report = ontologyReport;
    append(report, catalogueReport);
    for (const KnowledgeDiagnostic& diagnostic : report)
        out << formatDiagnostic(diagnostic) << '\n';
    if (anyFileUnreadable(report))
        return 2;
    return report.empty() ? 0 : 1;
}

int runDump(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    Options options;
    if (!parseOptions(args, {"ontology", "catalogue"}, options, err))
    {
        err << kDumpUsage;
        return 2;
    }
    if (options.help)
    {
        out << kDumpUsage;
        return 0;
    }
    if (options.values.count("ontology") == 0 || options.values.count("catalogue") == 0)
    {
        err << "zelvane-kb: dump needs --ontology and --catalogue\n" << kDumpUsage;
        return 2;
    }
    const std::string ontologyFile = options.values["ontology"];
    const std::string catalogueFile = options.values["catalogue"];

    Ontology ontology;
    std::vector<KnowledgeDiagnostic> report;
    loadOntology(ontologyFile, ontology, report);
    Catalogue catalogue;
    CatalogueLoadLog log;
    log.printConsole = false;
    loadCatalogue(catalogueFile, catalogue, ontology, log);
    append(report, log.diagnostics);
    for (const KnowledgeDiagnostic& diagnostic : report)
        err << formatDiagnostic(diagnostic) << '\n';
    if (anyFileUnreadable(report))
        return 2;

    const KbJson dump{
        {"console", log.console}, {"ontology", ontologyToJson(ontology)}, {"catalogue", catalogueToJson(catalogue)}};
    // Catalogue words are bytes, not necessarily UTF-8: invalid sequences are written as U+FFFD.
    out << dump.dump(1, ' ', false, KbJson::error_handler_t::replace) << '\n';
    return 0;
}

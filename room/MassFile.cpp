#include "room/MassFile.h"

#include "physics/Mass.h"

#include <filesystem>
#include <fstream>
#include <istream>

std::optional<std::string> massFilePath(const std::string& folder, const std::string& massFile)
{
    if (massFile.empty())
        return std::nullopt;
    const std::filesystem::path name(massFile);
    if (name.is_absolute() || name.has_root_name() || name.has_root_directory())
        return std::nullopt;
    // Climbing out of the folder at any point counts, even when the path later comes back into it.
    int depth = 0;
    for (const std::filesystem::path& part : name)
    {
        if (part == "..")
        {
            if (--depth < 0)
                return std::nullopt;
        }
        else if (part != "." && !part.empty())
            ++depth;
    }
    return folder + "/" + massFile;
}

int readMassRecord(std::istream& in, dMass& record)
{
    double* const slots[kMassFileNumbers] = {
        &record.c[0],         &record.c[1],         &record.c[2],         // centre
        &record.I[0 * 4 + 0], &record.I[1 * 4 + 0], &record.I[2 * 4 + 0], // first column
        &record.I[0 * 4 + 1], &record.I[1 * 4 + 1], &record.I[2 * 4 + 1], // second column
        &record.I[0 * 4 + 2], &record.I[1 * 4 + 2], &record.I[2 * 4 + 2], // third column
        &record.mass};
    int read = 0;
    for (double* slot : slots)
    {
        double value;
        if (!(in >> value))
            break;
        *slot = value;
        ++read;
    }
    return read;
}

void scaleMassRecord(dMass& record)
{
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            record.I[r * 4 + c] /= kMassFileScale;
        record.I[r * 4 + 3] = 0;
    }
    record.mass /= kMassFileScale;
    for (double& c : record.c)
        c = 0;
}

MassFileOutcome loadMassFile(const std::string& folder, const std::string& massFile, const dMass& fallback)
{
    MassFileOutcome outcome;
    outcome.record = fallback;
    const std::optional<std::string> path = massFilePath(folder, massFile);
    if (!path)
    {
        outcome.nameRejected = true;
        outcome.problem = "mass-properties file name \"" + massFile + "\" is not a file inside " + folder;
    }
    else
    {
        std::ifstream in(*path);
        outcome.opened = in.is_open();
        if (outcome.opened)
            outcome.numbersRead = readMassRecord(in, outcome.record);
    }
    scaleMassRecord(outcome.record);
    const char* why = nullptr;
    if (!OgreOde::isUsableMass(outcome.record, &why))
    {
        outcome.valuesRejected = true;
        outcome.problem = "mass-properties file " + massFile + " gives an unusable mass (" + why + ")";
        outcome.record = fallback;
        scaleMassRecord(outcome.record);
    }
    return outcome;
}

// Fuzz target for the mass-properties file reader: any text read as a mass file, and any name used as a file name.
// Whatever the reader accepts must be a mass ODE takes (ODE aborts the process otherwise), and an accepted name
// must stay inside the mass folder.

#include "physics/Mass.h"
#include "room/MassFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <ode/ode.h>
#include <sstream>
#include <string>

namespace
{

struct Ode
{
    dWorldID world;
    dBodyID body;
    Ode()
    {
        dInitODE2(0);
        world = dWorldCreate();
        body = dBodyCreate(world);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Ode ode;
    const std::string text(reinterpret_cast<const char*>(data), size);

    dMass record;
    dMassSetBoxTotal(&record, 6000, 1, 2, 3); // a mesh-derived default in file units
    std::istringstream in(text);
    const int read = readMassRecord(in, record);
    if (read < 0 || read > kMassFileNumbers)
        std::abort();
    scaleMassRecord(record);
    if (OgreOde::isUsableMass(record))
        dBodySetMass(ode.body, &record);

    const std::string name = text.substr(0, text.find('\n'));
    if (const auto path = massFilePath("Media/Untidy", name))
    {
        const std::filesystem::path inside = std::filesystem::path(name).lexically_normal();
        if (inside.is_absolute() || (!inside.empty() && *inside.begin() == ".."))
            std::abort();
        if (path->rfind("Media/Untidy/", 0) != 0)
            std::abort();
    }
    return 0;
}

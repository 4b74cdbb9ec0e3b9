#pragma once

#include <iosfwd>
#include <ode/mass.h>
#include <optional>
#include <string>

/// Folder of the mass-properties files, relative to the working directory.
constexpr const char* kMassFolder = "Media/Untidy";
/// Numbers in a mass-properties file: centre x y z, inertia column by column, total mass.
constexpr int kMassFileNumbers = 13;
/// File values are this many times the simulation's (inertia and mass).
constexpr double kMassFileScale = 1000.0;

/// The path of a mass-properties file inside folder, or nothing when the name is empty, absolute, or leads out of
/// the folder (a ".." that climbs above it). "/" separates folders.
std::optional<std::string> massFilePath(const std::string& folder, const std::string& massFile);

/// Reads up to 13 numbers in file order into record: centre x, y, z; I11, I21, I31, I12, I22, I32, I13, I23, I33;
/// mass. Stops at the first that cannot be read; it and later ones keep their values. Returns how many were read.
int readMassRecord(std::istream& in, dMass& record);

/// Divides the nine inertia entries and the mass by 1000 and puts the centre at the body origin (ODE's padding
/// entries zeroed too).
void scaleMassRecord(dMass& record);

/// What became of a room object's mass-properties file.
struct MassFileOutcome
{
    dMass record;                ///< the mass to give the body (always usable by ODE)
    int numbersRead = 0;         ///< how many of the 13 numbers came from the file
    bool opened = false;         ///< the file was found and opened
    bool nameRejected = false;   ///< the name was absolute or left the folder; treated as missing
    bool valuesRejected = false; ///< the file's values gave a mass ODE would reject; the default was kept
    std::string problem;         ///< what to report (empty when nothing is worth reporting; a missing file is not)
};

/// Mass of a room object: fallback (the mesh-derived record, unscaled and usable by ODE once scaled) overwritten by
/// whatever the file gives, then scaled. A record ODE would reject falls back to the scaled default.
MassFileOutcome loadMassFile(const std::string& folder, const std::string& massFile, const dMass& fallback);

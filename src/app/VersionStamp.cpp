// The version note of the program file (read back by Sto_GetFmtFileVersion). Linked into the
// program only; the version numbers come from the build.
#include "help/FileVersion.h"

__attribute__((section(".note.kosmara.version"), used,
               aligned(4))) static const TVersionNote kVersionStamp = {
    sizeof kVersionNoteOwner,
    16,
    kVersionNoteType,
    "Kosmara",
    {KOSMARA_VERSION_MAJOR, KOSMARA_VERSION_MINOR, KOSMARA_VERSION_PATCH, KOSMARA_VERSION_TWEAK}};

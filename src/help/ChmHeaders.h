#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Checks of a compiled help file's headers against the file, for CHMLIB, which allocates and
// divides by what they say without looking.

// Reads up to count bytes of the file from offset at (fewer where the file ends).
using TChmReader = std::function<std::string(uint64_t at, size_t count)>;

// Why CHMLIB must not open a file of fileSize bytes: its ITSF header (version 2 or 3) or the
// directory header (ITSP, version 1, 0x54 bytes) it points to is missing or cut off; the
// directory or the content it names lies beyond the file's end; the directory chunks are not
// 64 to 65536 bytes long (CHMLIB allocates one), or the first chunk it reads (the index root, else
// the first listing chunk) lies beyond the directory; the directory is above 16 MB; a chunk CHMLIB
// walks (the chain of listing chunks, the index chunks from the root down) does not parse within
// its used bytes, names a chunk beyond the directory, or leads back to one already on the way
// (CHMLIB would walk it for ever); LZX control data stored uncompressed that CHMLIB would not take
// (it divides by half its window while opening all the same, see ChmCompressionFault). Nothing
// when it may.
std::optional<std::string> ChmHeaderFault(const TChmReader& read, uint64_t fileSize);

// Why CHMLIB must not decompress with this LZX control data ("::DataSpace/Storage/MSCompressed/
// ControlData") and reset table (".../InstanceData/ResetTable"), both as stored: a window that is
// not a power of two from 2^15 to 2^21 bytes, a reset interval that is no whole number of half
// windows or no windows per reset (CHMLIB divides by their product), or blocks of 0 bytes or
// more than a window. Nothing when it may, or when the data is not what CHMLIB reads at all (it
// then leaves compressed content unread on its own).
std::optional<std::string> ChmCompressionFault(std::string_view controlData, std::string_view resetTable);

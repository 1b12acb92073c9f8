// Whether the coded data of a JPEG's scans hold every block of its frame,
// as libjpeg decodes them. A scan whose data end before its last block
// (at a marker: an end marker put right after a cut, or the next scan's
// header) is filled in grey by libjpeg with a warning only, and the
// warning never reaches the decoder the pictures go through: such a
// picture would be drawn as whole.
//
// One thread at a time (each call decodes on its own).
#pragma once

namespace kvdecoder {

class FileWindow;

// True when libjpeg, decoding the file (at an eighth of its size, the
// pixels dropped), warns that a scan's data end early: the data of a
// segment end before its blocks do, a restart marker is missing where a
// restart interval's blocks should end, or the file ends first. False for
// a file whose scans are whole, and for one libjpeg cannot decode or a
// read that fails: those are the decoder's to say.
bool jpegScansEndEarly(FileWindow& file);

}  // namespace kvdecoder

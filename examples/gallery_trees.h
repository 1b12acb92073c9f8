// The "Gallery" examples: composed trees, each named by what it shows
// (deformations, cells and city textures, tilings and inversions, complex
// maps, packed compositing, a theme, many-octave fractals, keyframed
// animations, a camera path, a compiled sub-tree, the default picture and a
// movie as inputs, sound trees), and the short movie one of them reads,
// rendered from another gallery tree's animation by the program's own movie
// writer.
#pragma once

#include <filesystem>
#include <string>

#include "engine/gfunc.h"

namespace kvexamples {

// Number of gallery trees.
int galleryCount();

// The file name of gallery tree `index` ("Twirled fractal noise.kovr").
std::string galleryFileName(int index);

// Builds gallery tree `index` (0 .. galleryCount() - 1) into the document
// (freshly initialised, empty tree). False when a member it uses is not
// built or the tree cannot be made.
bool buildGalleryTree(sfuncSystem* doc, int index);

// The movie file the movie-fed gallery tree reads, beside it.
extern const char* const kGalleryMovieName;

// Renders the animation of the gallery's moving cross-fade into
// folder/kGalleryMovieName: 24 frames of 160 x 120 at 12 frames a second,
// through the program's movie export. Uses (and leaves built) the document,
// which must be freshly initialised. False, reported on standard error, when
// the movie cannot be made.
bool writeGalleryMovie(sfuncSystem* doc, const std::filesystem::path& folder);

}  // namespace kvexamples

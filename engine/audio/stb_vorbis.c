// The one compiled copy of the Ogg Vorbis decoder.
#include <stb_vorbis.h>

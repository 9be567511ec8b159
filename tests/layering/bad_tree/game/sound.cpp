// Not built: a file the layering check must refuse.
#include <AL/al.h>
#include <string>

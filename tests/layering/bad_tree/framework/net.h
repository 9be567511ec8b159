// Not built: a file the layering check must refuse.
#pragma once
#  include <sys/socket.h>

// Placeholder until the component stream is written.
#include "ComponentStream.h"

#include "Runtime/Camera/Culler.h"

namespace Halvo
{
void Culler::FlushAll()
{
}
}

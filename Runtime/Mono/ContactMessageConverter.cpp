#include "Runtime/Mono/ContactMessageConverter.h"

ContactMessageConverter gContactMessageConverter = nullptr;

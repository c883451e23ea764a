#pragma once

// Core may not know any area.
#include "features/books/books_store.h"

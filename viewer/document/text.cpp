/*
 * Defines the shared text record, zeroed so WalkLines sees an empty text.
 */
#include "document/text.h"

TextDocumentRecord TextDocument = {};

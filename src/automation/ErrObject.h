#pragma once

#include "automation/Object.h"

namespace automation {

// The error object: the current-error slot as a late-bound object, as a
// procedure hands it to an error reporter. Number (the default member),
// Description, Source, HelpFile and HelpContext read and write the slot of
// the calling thread; Clear empties it; Raise(number [, source [,
// description [, helpFile [, helpContext]]]]) raises a run-time error.
ObjectRef errObject();

}  // namespace automation

// The release of a record buffer's field bindings when its stream closes.
#include "runtime/files/streams.h"

void release_field_bindings(FileStream& stream) {
    // FIXME: no statement binds variables to a record buffer yet, so there is nothing to
    // tell the bound strings; the field statements replace this file.
    stream.field_bindings.clear();
}

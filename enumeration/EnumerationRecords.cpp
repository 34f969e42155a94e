// Destruction of the enumeration records: each deletes the lists and child records it owns.
#include "enumeration/EnumerationRecords.h"

namespace {

// Frees the enumeration tree from the top down: deleting an adapter deletes its devices, and
// deleting a device deletes its combinations. Record lists need their elements deleted before the
// list itself, while value lists are simply deleted.
template <typename Record>
void DeleteRecordList(GrowArray*& list) {
    if (list == nullptr) return;
    for (UINT i = 0; i < list->Count(); i++) delete static_cast<Record*>(list->GetAt(i));
    delete list;
    list = nullptr;
}

// Needs no null test, since deleting a null pointer does nothing.
void DeleteList(GrowArray*& list) {
    delete list;
    list = nullptr;
}

}  // namespace

DeviceCombination::~DeviceCombination() {
    DeleteList(depthStencilFormats);
    DeleteList(multisampleTypes);
    DeleteList(multisampleQualityCounts);
    DeleteList(conflicts);
    DeleteList(vertexProcessingTypes);
    DeleteList(presentIntervals);
}

DeviceRecord::~DeviceRecord() { DeleteRecordList<DeviceCombination>(combinations); }

AdapterRecord::~AdapterRecord() {
    DeleteList(displayModes);
    DeleteRecordList<DeviceRecord>(deviceRecords);
}

#pragma once
// A note's attachment reference as the script service keeps it: read from the page's
// `imageRefs` (objects, or arrays in field order; other members such as `appData`
// dropped) and always written with its six fields in declared order.
#include <cstdint>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace plumquill::script_client {

struct ImageRef {
  std::string local_id;       // `localId`
  std::string drive_file_id;  // `driveFileId`
  std::string mime_type;      // `mimeType`
  std::string name;           // `name`
  std::string kind;           // `kind`: "image" or "file" as the page sets it; "" when absent
  std::uint64_t size = 0;     // `size` in bytes; 0 when absent

  bool operator==(const ImageRef&) const = default;
};

Result<ImageRef> image_ref_from_json(const Json& value);
Result<std::vector<ImageRef>> image_refs_from_json(const Json& value);

// {"localId":…,"driveFileId":…,"mimeType":…,"name":…,"kind":…,"size":…}
OrderedJson image_ref_to_json(const ImageRef& ref);

}  // namespace plumquill::script_client

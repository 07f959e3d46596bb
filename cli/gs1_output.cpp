// SPDX-License-Identifier: Apache-2.0
#include "cli/gs1_output.h"

#include "cli/hex.h"

namespace cli {

std::string EpcLine(const gs1::Epc& epc) {
  std::string line = epc.tagUri;
  // An EPC that could not be decoded gets its scheme name in front of the URI, unless that name is
  // "raw".
  if (!epc.decoded() && epc.name != "raw") line = epc.name + " " + line;
  for (const auto& [name, value] : epc.keys) line += " " + name + "=" + value;
  return line;
}

json::Value EpcJson(const std::vector<std::uint8_t>& bytes, const gs1::Epc& epc) {
  json::Value o = json::Value::object();
  o["epc"] = wire::HexCompact(bytes);
  o["scheme"] = epc.name;
  // A negative filter means there is none; the member stays in the object as null, so readers of
  // the output can rely on its presence.
  o["filter"] = epc.filter >= 0 ? json::Value(epc.filter) : json::Value();
  o["tag_uri"] = epc.tagUri;
  o["uri"] = epc.uri;
  if (epc.decoded() && epc.scheme != gs1::Scheme::Gid96) o["company_prefix"] = epc.companyPrefix;
  // Assigned last, so a key named like one of the members above would overwrite it.
  for (const auto& [name, value] : epc.keys) o[name] = value;
  return o;
}

json::Value TidJson(const std::vector<std::uint8_t>& bytes, const gs1::Tid& tid) {
  json::Value o = json::Value::object();
  o["tid"] = wire::HexCompact(bytes);
  o["class"] = tid.allocationClass >= 0 ? json::Value(tid.allocationClass) : json::Value();
  // Without a maker number these four members are left out altogether, whereas an absent class or
  // serial is written as null.
  if (tid.mdid >= 0) {
    o["mdid"] = tid.mdid;
    o["maker"] = tid.maker.empty() ? json::Value() : json::Value(tid.maker);
    o["model_number"] = tid.modelNumber;
    o["xtid"] = tid.xtid;
  }
  if (tid.isoMaker >= 0) o["maker_code"] = tid.isoMaker;
  o["serial"] = tid.serial.empty() ? json::Value() : json::Value(tid.serial);
  o["text"] = tid.text;
  return o;
}

}  // namespace cli

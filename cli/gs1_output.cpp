#include "cli/gs1_output.h"

#include "cli/hex.h"

namespace cli {

std::string EpcLine(const gs1::Epc& epc) {
  std::string line = epc.tagUri;
  if (!epc.decoded() && epc.name != "raw") line = epc.name + " " + line;
  for (const auto& [name, value] : epc.keys) line += " " + name + "=" + value;
  return line;
}

json::Value EpcJson(const std::vector<std::uint8_t>& bytes, const gs1::Epc& epc) {
  auto o = json::Value::Object();
  o.Add("epc", json::Value::String(HexCompact(bytes)));
  o.Add("scheme", json::Value::String(epc.name));
  o.Add("filter", epc.filter >= 0 ? json::Value::Number(epc.filter) : json::Value::Null());
  o.Add("tag_uri", json::Value::String(epc.tagUri));
  o.Add("uri", json::Value::String(epc.uri));
  if (epc.decoded() && epc.scheme != gs1::Scheme::Gid96)
    o.Add("company_prefix", json::Value::String(epc.companyPrefix));
  for (const auto& [name, value] : epc.keys) o.Add(name, json::Value::String(value));
  return o;
}

json::Value TidJson(const std::vector<std::uint8_t>& bytes, const gs1::Tid& tid) {
  auto o = json::Value::Object();
  o.Add("tid", json::Value::String(HexCompact(bytes)));
  o.Add("class",
        tid.allocationClass >= 0 ? json::Value::Number(tid.allocationClass) : json::Value::Null());
  if (tid.mdid >= 0) {
    o.Add("mdid", json::Value::Number(tid.mdid));
    o.Add("maker", tid.maker.empty() ? json::Value::Null() : json::Value::String(tid.maker));
    o.Add("model_number", json::Value::Number(tid.modelNumber));
    o.Add("xtid", json::Value::Bool(tid.xtid));
  }
  if (tid.isoMaker >= 0) o.Add("maker_code", json::Value::Number(tid.isoMaker));
  o.Add("serial", tid.serial.empty() ? json::Value::Null() : json::Value::String(tid.serial));
  o.Add("text", json::Value::String(tid.text));
  return o;
}

}  // namespace cli

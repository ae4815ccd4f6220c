/*
 * Parses a log answer by splitting it at double quotes, so that values fall on the odd pieces and
 * separators on the even ones. ReadLogAnswer finds the announced entry count, asks PiecesPerEntry
 * how many pieces make up an entry and hands the non-empty ones to ReadPiece, which picks the
 * record field by piece index. Numeric protocol and message ids become texts through the name
 * tables, and time differences become signed minutes.
 */
#include "info/log_answer.h"

#include <cstring>

#include "core/device_request.h"
#include "core/device_type.h"
#include "identity/answer_text.h"

namespace tarn {
namespace {

constexpr std::string_view kCountKey = "_LOG_NO:";

constexpr const char* kProtocolNames[] = {"STMP", "FTP", "DDNS", "NTP", "SNMP", "DHCP", "HTTP", ""};

// A row's position is its message id, so inserting or reordering rows changes the text of existing
// ids.
constexpr const char* kNetworkMessages[] = {
    "<SMTP>MAIL_SEND",
    "<SMTP>POP3_ATTEST_ERR",
    "<SMTP>POP3_ADD_ERR",
    "<SMTP>POP3_SVR_ERR",
    "<SMTP>SMTP_ADD_ERR",
    "<SMTP>SMTP_SVR_ERR",
    "<SMTP>MAIL_FROM_ERR",
    "<SMTP>RCPT_TO_ERR",
    "<SMTP>OTHER_ERR",
    "<FTP>CLIENT_OK",
    "<FTP>SVR_FWD_OK",
    "<FTP>SVR_ADD_ERR",
    "<FTP>SVR_ERR",
    "<FTP>UPLOAD_ERR",
    "<FTP>PASSIVE_ERR",
    "<FTP>DOWNLOAD_ERR",
    "<FTP>LOGIN_FAULT",
    "<FTP>LOGOUT_FAULT",
    "<FTP>DIR_FALULT",
    "<FTP>OTHER_ERR",
    "<DDNS>IP_ADD_UPDATE_OK",
    "<DDNS>SVR_ERR",
    "<DDNS>USER_PASS_ERR",
    "<DDNS>IP_ADD_UPDATE_ERR",
    "<DDNS>OTHER_ERR",
    "<NTP>GET_TIME_OK",
    "<NTP>SVR_ADD_ERR",
    "<NTP>SEND_ERR",
    "<NTP>RCV_ERR",
    "<NTP>TIME_INVALID",
    "<NTP>SET_TIME_ERR",
    "<NTP>SVR_ERR",
    "<NTP>OTHER_ERR",
    "<SNMP>SEND_OK",
    "<SNMP>USER_PASS_ERR",
    "<SNMP>OBJ_ERR",
    "<SNMP>OTHER_ERR",
    "<DHCP>IP_ADD_OK",
    "<DHCP>IP_ADD_LOST",
    "<DHCP>IP_ADD_UPDATE_ERR",
    "<DHCP>IP_ADD_ENT_ERR",
    "<DHCP>OTHER_ERR",
    "<HTTP>LOGIN",
    "<HTTP>TIMEOUT",
    "<HTTP>USER_PASS_ERR",
    "<HTTP>DOWNLOAD_ERR",
    "<HTTP>REQUEST_ERR",
    "<HTTP>UNAUTHORIZED",
    "<HTTP>OTHER_ERR",
    "NETWORK_LINK_ERROR",
    "CONFIG_LOGIN",
    "<SMTP>SMTP_ATTEST_ERR",
    "<DHCP>DUPLICATE_IP_ADD",
    "",
};

template <std::size_t N>
std::string TableName(const char* const (&table)[N], int32_t id, const char* fallback) {
  // The unsigned comparison also sends negative ids to the fallback instead of indexing before the
  // table. Protocol id 1 gives "FTP", while 9 gives "PROTOCOL_ID_9".
  if (static_cast<uint32_t>(id) < N) return table[id];
  return Format(fallback, static_cast<int>(id));
}

// Pieces of one entry: the quote-delimited runs, values at the odd ones.
int PiecesPerEntry(int32_t device_type, LogKind kind) {
  // Four or five values, or six or seven for the network log, at two pieces each. A Brisk entry
  // lacks the last value, the time difference, so the index that would set lTimeDiff is not
  // reached and it stays 0. A wrong number here would shift every later entry.
  const bool network = kind == LogKind::kNetwork;
  if (device_type == kBrisk) return network ? 12 : 8;
  return network ? 14 : 10;
}

// A number of at most `longest` characters, else 0.
int32_t ShortNumber(std::string_view piece, std::size_t longest) {
  return piece.size() <= longest ? ParseDecimal(piece) : 0;
}

// A text value into its field when it is no longer than the field.
template <std::size_t N>
void CopyValue(std::string_view piece, char (&field)[N]) {
  // A longer value is dropped whole and the field stays zeroed. One of exactly N characters is
  // accepted, which leaves no room for a terminator.
  if (piece.size() <= N) CopyUnterminated(piece, field, N);
}

// Indexes 7 and 9 change meaning with the log kind: the network log puts the protocol and message
// ids there and moves the time difference to 13. Fields not set here keep the zeros written by
// ReadLogAnswer.
void ReadPiece(int piece_index, std::string_view piece, LogKind kind, KivaraLogInfo& record) {
  const bool network = kind == LogKind::kNetwork;
  switch (piece_index) {
    case 1:
      if (piece.size() <= 4) record.lValue1 = ParseDecimal(piece);
      break;
    case 3:
      CopyValue(piece, record.szValue2);
      break;
    case 5:
      record.lValue3 = ShortNumber(piece, 2);
      break;
    case 7:
      if (network) {
        const std::string name = ProtocolName(ShortNumber(piece, 4));
        CopyUnterminated(name, record.szProtocol, sizeof(record.szProtocol));
      } else {
        CopyValue(piece, record.szValue4);
      }
      break;
    case 9:
      if (network) {
        const std::string name = NetworkMessageName(ShortNumber(piece, 4));
        CopyUnterminated(name, record.szValue4, sizeof(record.szValue4));
      } else {
        record.lTimeDiff = TimeDifferenceMinutes(piece);
      }
      break;
    case 13:
      if (network) record.lTimeDiff = TimeDifferenceMinutes(piece);
      break;
    default:  // the separators between values, and the network log's unused value 6
      break;
  }
}

}  // namespace

std::string ProtocolName(int32_t id) { return TableName(kProtocolNames, id, "PROTOCOL_ID_%d"); }

std::string NetworkMessageName(int32_t id) { return TableName(kNetworkMessages, id, "NETWORK_LOG_ID_%d"); }

int32_t TimeDifferenceMinutes(std::string_view text) {
  // Text before the sign is ignored. "+09:00" gives 9 * 60 + 0 = 540 and "-03:30" gives -210; the
  // sign is applied to the sum so that the minutes follow it too.
  const std::size_t sign_at = text.find_first_of("+-");
  if (sign_at == std::string_view::npos) return 0;  // no sign: no difference
  const std::size_t colon = text.find(':', sign_at + 1);
  if (colon == std::string_view::npos) return 0;
  const int64_t hours = ParseDecimal(text.substr(sign_at + 1, colon - sign_at - 1));
  const int64_t minutes = ParseDecimal(text.substr(colon + 1, 2));
  // Computed in 64 bits because a large hour number times 60 can exceed 32 bits; the result is
  // then clamped to the int32_t range.
  int64_t total = (hours * 60 + minutes) * (text[sign_at] == '-' ? -1 : 1);
  if (total > INT32_MAX) total = INT32_MAX;
  if (total < INT32_MIN) total = INT32_MIN;
  return static_cast<int32_t>(total);
}

LogReadResult ReadLogAnswer(std::string_view answer, int32_t device_type, LogKind kind, KivaraLogInfo* records,
                            long count) {
  LogReadResult result;
  if (records == nullptr || count < 1 || count > kMaxLogRecords) return result;
  // Done before any parsing, so a malformed answer or a short log still leaves every unread record
  // zeroed.
  std::memset(records, 0, sizeof(KivaraLogInfo) * static_cast<std::size_t>(count));
  const std::string_view text = AnswerText(answer);
  const std::size_t key_at = text.find(kCountKey);
  if (key_at == std::string_view::npos) {
    result.detail = kDetailLogMalformed;
    return result;
  }
  std::size_t cursor = key_at + kCountKey.size();
  // A count without a line end after it runs to the end of the answer.
  const std::size_t count_end = text.find("\r\n", cursor);
  const int32_t announced = ParseDecimal(
      text.substr(cursor, count_end == std::string_view::npos ? std::string_view::npos : count_end - cursor));
  // The smaller number wins: surplus entries in the answer are ignored, and an announced count of
  // zero or less reads none.
  const long entries = announced < count ? announced : count;
  const int pieces = PiecesPerEntry(device_type, kind);
  for (long i = 0; i < entries; ++i) {
    // Set before the entry is read, so an entry cut off midway is included in the number.
    result.filled = static_cast<int32_t>(i + 1);
    for (int j = 0; j < pieces; ++j) {
      // The cursor still stands at the count, so piece 0 of the first entry is the count text up
      // to the first quote. In _LOG_NO:2 followed by "5","abc", piece 1 is 5, piece 2 the comma
      // and piece 3 abc. For later entries piece 0 is whatever separates them from the one before.
      const std::size_t quote = text.find('"', cursor);
      if (quote == std::string_view::npos) {
        result.detail = kDetailLogMalformed;
        return result;
      }
      const std::string_view piece = text.substr(cursor, quote - cursor);
      // An empty id must not reach ReadPiece, where it could be taken for a number and given a
      // name.
      if (!piece.empty()) ReadPiece(j, piece, kind, records[i]);
      cursor = quote + 1;
    }
  }
  return result;
}

}  // namespace tarn

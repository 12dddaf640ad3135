#include "manifest/md5_text.h"

#include <openssl/evp.h>

#include <memory>

#include "base/hex_digits.h"
#include "platform/file_io.h"

namespace corvane {
namespace {

// One running digest; every failure of the engine makes the final text empty.
class Md5Digest {
public:
  Md5Digest() : context_(EVP_MD_CTX_new()) {
    ok_ = context_ && EVP_DigestInit_ex(context_.get(), EVP_md5(), nullptr) == 1;
  }

  void Update(const unsigned char* data, size_t size) {
    ok_ = ok_ && EVP_DigestUpdate(context_.get(), data, size) == 1;
  }

  std::string FinishText() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!ok_ || EVP_DigestFinal_ex(context_.get(), digest, &length) != 1 || length != 16) return {};
    std::string text;
    text.reserve(32);
    for (unsigned int i = 0; i < length; ++i) {
      AppendHexByte(text, digest[i], kLowerHexDigits);
    }
    return text;
  }

private:
  struct FreeContext {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
  };
  std::unique_ptr<EVP_MD_CTX, FreeContext> context_;
  bool ok_ = false;
};

}  // namespace

std::string Md5Text(std::string_view bytes) {
  Md5Digest digest;
  digest.Update(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return digest.FinishText();
}

std::string FileMd5Text(std::string_view path, const std::function<bool()>& stopped) {
  SequentialFile file;
  if (!file.Open(path)) return std::string(kZeroMd5Text);
  const std::unique_ptr<unsigned char[]> piece = std::make_unique_for_overwrite<unsigned char[]>(kMd5ReadBytes);
  Md5Digest digest;
  for (;;) {
    if (stopped && stopped()) return {};
    const int64_t count = file.Read(piece.get(), kMd5ReadBytes);
    if (count < 0) return std::string(kZeroMd5Text);
    if (count == 0) return digest.FinishText();
    digest.Update(piece.get(), static_cast<size_t>(count));
  }
}

}  // namespace corvane

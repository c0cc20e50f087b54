// Named sections and semaphores of the panel link. They are created with a security descriptor
// that admits only the current user, and an object found under a link name is used only when the
// current user owns it.
#include "PanelLink.h"

#include <aclapi.h>
#include <sddl.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The current user's SID and the token's default owner, read once per call.
struct UserIdentity {
    // Both SIDs are held as copied bytes, so they stay usable after the token and the buffers they
    // were read from are gone.
    std::vector<unsigned char> user;
    std::vector<unsigned char> owner;
};

// Asks twice: the first call, with no buffer, only yields the needed length, and the second fills
// a buffer of that size. The SID found there points into the buffer, so its bytes are copied to
// out before the buffer is freed.
bool ReadTokenSid(HANDLE token, TOKEN_INFORMATION_CLASS kind, std::vector<unsigned char>* out)
{
    DWORD length = 0;
    GetTokenInformation(token, kind, nullptr, 0, &length);
    if (length == 0 || length > 4096)
        return false;
    std::vector<unsigned char> buffer(length);
    if (!GetTokenInformation(token, kind, buffer.data(), length, &length))
        return false;
    PSID sid = kind == TokenUser ? reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid
                                 : reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner;
    if (!sid || !IsValidSid(sid))
        return false;
    DWORD sidLength = GetLengthSid(sid);
    out->assign(static_cast<unsigned char*>(sid), static_cast<unsigned char*>(sid) + sidLength);
    return true;
}

// Only a failure to read the user's SID fails the call. When the default owner can't be read, the
// user's SID takes its place, so both vectors are filled on success.
bool ReadUserIdentity(UserIdentity* identity)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    bool ok = ReadTokenSid(token, TokenUser, &identity->user);
    if (ok && !ReadTokenSid(token, TokenOwner, &identity->owner))
        identity->owner = identity->user;
    CloseHandle(token);
    return ok;
}

// A security descriptor owned by the current user that grants only that user access.
class UserOnlySecurity {
public:
    // Any step that fails leaves descriptor_ null. attributes() then returns null, and the callers
    // refuse to create the object instead of creating it with default security.
    UserOnlySecurity()
    {
        UserIdentity identity;
        if (!ReadUserIdentity(&identity))
            return;
        wchar_t* sidText = nullptr;
        if (!ConvertSidToStringSidW(identity.user.data(), &sidText))
            return;
        // For a user S-1-5-21-1-2-3-1001 the text is
        // O:S-1-5-21-1-2-3-1001D:P(A;;GA;;;S-1-5-21-1-2-3-1001): that owner, and a protected
        // access list whose single entry allows the same user full access.
        std::wstring sddl = std::wstring(L"O:") + sidText + L"D:P(A;;GA;;;" + sidText + L")";
        LocalFree(sidText);
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                  &descriptor_, nullptr))
            descriptor_ = nullptr;
        attributes_.nLength = sizeof(attributes_);
        attributes_.lpSecurityDescriptor = descriptor_;
        attributes_.bInheritHandle = FALSE;
    }
    ~UserOnlySecurity()
    {
        if (descriptor_)
            LocalFree(descriptor_);
    }
    // A copy would free the same descriptor a second time.
    UserOnlySecurity(const UserOnlySecurity&) = delete;
    UserOnlySecurity& operator=(const UserOnlySecurity&) = delete;

    SECURITY_ATTRIBUTES* attributes() { return descriptor_ ? &attributes_ : nullptr; }

private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
    SECURITY_ATTRIBUTES attributes_ = {};
};

// True when the object's owner is the current user (or the user's default owner).
bool OwnedByCurrentUser(HANDLE object)
{
    // GetSecurityInfo makes owner point into descriptor, so the descriptor is freed only after the
    // comparison. The handle needs READ_CONTROL for this query.
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                        nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    bool owned = false;
    UserIdentity identity;
    // The default owner counts too, because an elevated process may have the Administrators group
    // rather than the user as the owner of what it creates.
    if (owner && IsValidSid(owner) && ReadUserIdentity(&identity))
        owned = EqualSid(owner, identity.user.data()) || EqualSid(owner, identity.owner.data());
    LocalFree(descriptor);
    return owned;
}

// The size comes in whole pages: with 4096-byte pages, a view of a 1024-byte section gives 4096. A
// section's recorded size can thus exceed the size asked for.
size_t RegionSize(const void* view)
{
    MEMORY_BASIC_INFORMATION info = {};
    if (VirtualQuery(view, &info, sizeof(info)) != sizeof(info))
        return 0;
    return info.RegionSize;
}

}  // namespace

// A backslash in a kernel object name separates a namespace prefix, so "A\B" becomes "A/B". Longer
// names are cut to kLinkNameChars - 1 characters, and a null name gives an empty base.
void MakeLinkBaseName(const char* deviceName, char* baseName)
{
    size_t i = 0;
    for (; deviceName && deviceName[i] && i < kLinkNameChars - 1; ++i)
        baseName[i] = deviceName[i] == '\\' ? '/' : deviceName[i];
    baseName[i] = '\0';
}

// Fails rather than cutting the name, since a shortened name could denote another object. The
// second memcpy takes the suffix's terminator along.
bool MakeLinkObjectName(const PanelLink* link, const char* suffix, char* name, size_t size)
{
    size_t baseLength = strnlen(link->baseName, sizeof(link->baseName));
    size_t suffixLength = strlen(suffix);
    if (baseLength + suffixLength + 1 > size)
        return false;
    memcpy(name, link->baseName, baseLength);
    memcpy(name + baseLength, suffix, suffixLength + 1);
    return true;
}

// A size above 0 creates the section or joins an existing one; size 0 only opens one that the
// other side has made. On failure the result is -1 and the section stays empty.
int MapLinkSection(const char* name, LinkSection* section, size_t size, bool readOnly)
{
    *section = LinkSection();
    HANDLE handle = nullptr;
    bool existed = true;
    if (size > 0) {
        UserOnlySecurity security;
        if (!security.attributes() || size > 0x7fffffff)
            return -1;
        handle = CreateFileMappingA(INVALID_HANDLE_VALUE, security.attributes(), PAGE_READWRITE,
                                    0, static_cast<DWORD>(size), name);
        // Must be read straight after the create call, before the destructor of security makes
        // further system calls that could change the last error.
        existed = GetLastError() == ERROR_ALREADY_EXISTS;
    } else {
        DWORD access = (readOnly ? FILE_MAP_READ : FILE_MAP_ALL_ACCESS) | READ_CONTROL;
        handle = OpenFileMappingA(access, FALSE, name);
    }
    if (!handle)
        return -1;
    // An object this call has just created needs no owner check; one that was already there is
    // dropped before its memory is mapped.
    if (existed && !OwnedByCurrentUser(handle)) {
        CloseHandle(handle);
        return -1;
    }
    void* view = MapViewOfFile(handle, readOnly ? FILE_MAP_READ : FILE_MAP_ALL_ACCESS, 0, 0, 0);
    size_t region = view ? RegionSize(view) : 0;
    // Joining an existing section ignores the size asked for, so the view may be smaller than the
    // record that callers will place in it.
    if (!view || region < size || region == 0) {
        if (view)
            UnmapViewOfFile(view);
        CloseHandle(handle);
        return -1;
    }
    section->size = region;
    section->view = view;
    section->readOnly = readOnly;
    section->handle = handle;
    return 0;
}

// Clearing the record afterwards makes a second call do nothing, which lets the closing paths
// overlap.
void UnmapLinkSection(LinkSection* section)
{
    if (section->view)
        UnmapViewOfFile(section->view);
    if (section->handle)
        CloseHandle(section->handle);
    *section = LinkSection();
}

HANDLE OpenLinkSemaphore(const char* name, bool create)
{
    HANDLE semaphore = nullptr;
    bool existed = true;
    if (create) {
        UserOnlySecurity security;
        if (!security.attributes())
            return nullptr;
        semaphore = CreateSemaphoreA(security.attributes(), 0, kLinkSemaphoreMax, name);
        existed = GetLastError() == ERROR_ALREADY_EXISTS;
    } else {
        semaphore = OpenSemaphoreA(SEMAPHORE_ALL_ACCESS | READ_CONTROL, FALSE, name);
    }
    if (!semaphore)
        return nullptr;
    if (existed && !OwnedByCurrentUser(semaphore)) {
        CloseHandle(semaphore);
        return nullptr;
    }
    // Each wait of zero time takes one count. The limit of kLinkSemaphoreMax rounds ends the loop
    // even if another process keeps releasing.
    if (create) {
        // An object kept alive by a panel from an earlier link may still hold counts.
        for (int i = 0; i < kLinkSemaphoreMax && WaitForSingleObject(semaphore, 0) == WAIT_OBJECT_0; ++i) {
        }
    }
    return semaphore;
}

// Gives -1 for a null semaphore and also when the count is already at its maximum.
int ReleaseLinkSemaphore(HANDLE semaphore)
{
    return semaphore && ReleaseSemaphore(semaphore, 1, nullptr) ? 0 : -1;
}

// The member sniffing of cl_member.h.
#include "cl_member.h"

cl_kind sniff_cl_member(bytestream& archive, uint32_t offset, uint32_t size, cl2_pictures cl2) {
    // Opened plain: a shortcut text stored as a member is data here, never followed.
    bytestream member(archive.callback_info());
    cl_header h;
    const cl_kind kind = open_member_plain(member, archive, offset, size) ? check_cl_picture(member, h, nullptr, cl2)
                                                                          : CL_NONE;
    member.close();
    return kind;
}

const char* cl_member_extension(cl_kind kind) {
    switch (kind) {
    case CL_CT: return ".CLT";
    case CL_CF: return ".CLF";
    case CL_CB: return ".CLB";
    case CL_CL2: return ".CL2";
    default: return "";
    }
}

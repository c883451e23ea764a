// Account endpoints of VeluntApi.
#include "app/velunt_user.h"
#include "services/velunt_api.h"

QCoro::Task<VeluntUser> VeluntApi::me()
{
    co_return VeluntUser::fromJson(co_await getJson(QStringLiteral("/auth/me")));
}

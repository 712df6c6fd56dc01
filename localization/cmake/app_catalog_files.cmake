# The application's catalog: its locales in table order and the per-area files every locale
# concatenates, in this order.
set(ZUB_APP_CATALOG_LOCALES ar en fr zh-CN)
set(ZUB_APP_CATALOG_FILES
  general animation canvas charts feeds files gestures images keyboard layout media pager
  physics stack styles system text webview)

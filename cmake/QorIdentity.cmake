# The plug-in's identity, read by the build and by the tests that check what a
# host sees. Change it here and nowhere else.
set(QOR_PRODUCT_NAME "Qor")
set(QOR_COMPANY_NAME "Kelvane")
set(QOR_VERSION "1.3.1")
set(QOR_MANUFACTURER_CODE "KLVN")
set(QOR_PLUGIN_CODE "QOR2")
set(QOR_VST3_CATEGORIES Fx Distortion)
set(QOR_AAX_CATEGORY AAX_ePlugInCategory_Harmonic)
set(QOR_BUNDLE_ID "com.kelvane.qor")
# The maker's pages that the window's MANUAL and WEBSITE buttons open.
set(QOR_MANUAL_URL "https://kelvane.com/qor/manual")
set(QOR_WEBSITE_URL "https://kelvane.com")
